#include "serial/hardware/hosted/hosted_board.h"

#include <algorithm>
#include <string>

#include "serial/hardware/board/standard_pc.h"
#include "serial/hardware/registers.h"
#include "serial/serial.h"

namespace hosted {

ReceiveBuffer driver_receive_buffer() {
    return ReceiveBuffer{serial_rx_waiting, serial_rx_room};
}

// The standard PC as at boot; the BIOS words stay 0 until a device opens.
HostedBoard::HostedBoard(Platform& platform, ReceiveBuffer buffer)
    : platform_(platform),
      buffer_(buffer),
      board_(board::standard_uarts(), board::BOOT_PIC_MASK, 0, 0) {
    board_.set_watcher(this);
    for (size_t i = 0; i < 2; ++i) {
        attach_line_side(i);
    }
}

// What the UART does reaches the line while it is open.
void HostedBoard::attach_line_side(size_t index) {
    model::LineSide side;
    side.transmit = [this, index](uint8_t byte) {
        if (line(index).is_open()) {
            line(index).write_byte(byte);
        }
    };
    side.line_settings = [this, index](uint16_t divisor, uint8_t line_control) {
        if (line(index).is_open()) {
            line(index).apply_settings(divisor, line_control);
        }
    };
    side.modem_control = [this, index](uint8_t modem_control) {
        if (line(index).is_open()) {
            line(index).apply_modem_control(modem_control);
        }
        close_if_released(index);
    };
    side.receive_side_read = [this] { pump(); };
    side.modem_inputs_wanted = [this, index] { modem_inputs_wanted(index); };
    uart(index).set_line_side(side);
}

void HostedBoard::modem_inputs_wanted(size_t index) {
    if (board_.busy()) {
        return; // a handler reads: the inputs stay as they were
    }
    ModemInputs in = line(index).is_open() ? line(index).modem_inputs() : ModemInputs{false, false, false, false};
    model::Uart8250& u = uart(index);
    u.set_cts(in.cts);
    u.set_dsr(in.dsr);
    u.set_ri(in.ri);
    u.set_dcd(in.dcd);
}

void HostedBoard::vector_set(uint8_t number, hw_vector) {
    for (size_t i = 0; i < 2; ++i) {
        if (VECTOR_IRQ0 + board_.slot(i).irq == number) {
            close_if_released(i);
        }
    }
}

// Gives the line back once the port is given up: the handler is no
// longer on the IRQ's vector and OUT2 is off.
void HostedBoard::close_if_released(size_t index) {
    Port& p = ports_[index];
    bool on_vector = board_.routine_on(static_cast<uint8_t>(VECTOR_IRQ0 + board_.slot(index).irq)) != nullptr;
    bool out2 = (uart(index).modem_control() & MCR_OUT2) != 0;
    if (on_vector && out2) {
        p.armed = true;
    } else if (p.armed && !on_vector && !out2) {
        p.armed = false;
        p.queue.clear();
        if (line(index).is_open()) {
            line(index).close();
        }
    }
}

// "<program>: /dev/ttyS1: Permission denied", in the client's own name.
void HostedBoard::report_refusal(const std::string& device, const std::string& reason) {
    platform_.say(std::string(platform_.program_name()) + ": " + device + ": " + reason + "\n");
}

void HostedBoard::bios_read(int com) {
    size_t index = static_cast<size_t>(com - 1);
    if (!line(index).is_open()) {
        open_line(index);
    }
    board_.set_bios_word(com, line(index).is_open() ? board_.slot(index).base : 0);
}

void HostedBoard::open_line(size_t index) {
    int com = ports_[index].com;
    DeviceChoice chosen = platform_.device(com);
    if (chosen.device.empty()) {
        report_refusal("COM" + std::to_string(com), chosen.why_none);
        return;
    }
    ports_[index].queue.clear();
    platform_.begin_open();
    std::string reason = line(index).open(chosen.device, uart(index).divisor(), uart(index).line_control());
    platform_.end_open(reason.empty());
    if (!reason.empty()) {
        report_refusal(chosen.device, reason);
    }
}

// Hands a received byte to a UART whose receive register is empty.
bool HostedBoard::deliver_one() {
    bool delivered = false;
    for (size_t i = 0; i < 2; ++i) {
        std::deque<uint8_t>& queue = ports_[i].queue;
        if (!queue.empty() && !uart(i).data_ready()) {
            uart(i).receive(queue.front());
            queue.pop_front();
            delivered = true;
        }
    }
    return delivered;
}

// How many more bytes the lines may take in now: the receive buffer's
// room, less what is already on its way there. None while the buffer
// holds bytes: the program takes those first.
size_t HostedBoard::budget() {
    if (buffer_.waiting() > 0) {
        return 0;
    }
    size_t on_the_way = 0;
    for (size_t i = 0; i < 2; ++i) {
        on_the_way += ports_[i].queue.size() + (uart(i).data_ready() ? 1 : 0);
    }
    size_t room = buffer_.room();
    return room > on_the_way ? room - on_the_way : 0;
}

size_t HostedBoard::read_line(size_t index) {
    if (!line(index).is_open()) {
        return 0;
    }
    std::deque<uint8_t>& queue = ports_[index].queue;
    size_t taken = 0;
    uint8_t chunk[4096];
    for (size_t want = std::min(sizeof chunk, budget()); want > 0; want = std::min(sizeof chunk, budget())) {
        size_t n = line(index).read(chunk, want);
        queue.insert(queue.end(), chunk, chunk + n);
        taken += n;
        if (n < want) {
            break; // all there was
        }
    }
    return taken;
}

size_t HostedBoard::pump() {
    if (board_.busy()) {
        return 0; // a handler is running: it finishes first
    }
    size_t taken = read_line(0) + read_line(1);
    board_.settle();
    return taken;
}

void HostedBoard::hang_up() {
    for (const Port& p : ports_) {
        platform_.line(p.com).hang_up();
    }
}

void HostedBoard::release() {
    for (Port& p : ports_) {
        p.armed = false;
        platform_.line(p.com).release();
    }
}

} // namespace hosted
