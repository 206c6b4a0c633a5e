// The machine of the Linux build: the PC board shared with the simulated
// PC (two UARTs at 0x3F8 on IRQ4 and 0x2F8 on IRQ3, the 8259, the
// interrupt flag, the vector table, the BIOS table), whose line side is a
// real tty per UART. Reading the BIOS word of COMn opens the device of
// COMn (linux/line/com_device.h: the client's choice, $TOLLSPOT_COMn, else
// /dev/ttyS0 and /dev/ttyS1); the word is 0 when it cannot be opened,
// with one stderr line saying why.
//
// Interrupts run synchronously in the main flow: whenever the program
// reads a UART's receive side (data, line status, identification) or a
// clock service calls tty_board::pump, what the ttys received is handed
// to the UARTs one byte at a time, each as soon as the receive register is
// empty, and the handler runs as it would on a PC.
//
// Bytes are read from a tty only while the receive buffer is empty, and
// no more than it has room for, counting those already on their way (in a
// line's queue or a receive register): the rest waits in the kernel, so a
// burst of any size is never lost between the tty and the buffer. While
// bytes wait in the buffer the program works on them and never touches
// the line.
#include <errno.h>
#include <stdlib.h>

#include <string>

#include "platform/services.h"
#include "linux/line/com_device_choice.h"
#include "linux/line/com_line.h"
#include "linux/exit_path.h"
#include "linux/tty_board.h"
#include "linux/signals.h"
#include "serial/hardware/registers.h"
#include "serial/hardware/board/pc_board.h"
#include "serial/hardware/board/standard_pc.h"
#include "serial/serial.h"

namespace {

struct Com {
    int number;
    tty_line::ComLine line;
    // The handler was on our IRQ's vector with OUT2 on: the port is in
    // use, and giving the vector back with OUT2 off closes the device.
    bool armed = false;
};

class TtyBoard : private board::BoardWatcher {
public:
    // The standard PC as at boot; the BIOS words stay 0 until a device
    // opens.
    TtyBoard() : board_(board::standard_uarts(), board::BOOT_PIC_MASK, 0, 0) {
        board_.set_watcher(this);
    }

    board::PcBoard& board() { return board_; }
    Com& com(size_t index) { return coms_[index]; }
    size_t pump();
    void hang_up();
    void release_all();

    // Descriptors of the lines that may be read now.
    int wait_fds(pollfd* fds, int capacity);

private:
    void before_read(uint16_t port) override;
    void after_write(uint16_t port, uint8_t value) override;
    void vector_set(uint8_t number, hw_vector handler) override;
    void bios_read(int com) override;
    bool deliver_one() override;

    size_t pump_lines();
    size_t budget();
    model::Uart8250& uart(size_t index) { return board_.uart_at(index); }
    int uart_register(uint16_t port, uint8_t& reg) const;
    bool handler_on_vector(size_t index) const;
    void close_if_released(size_t index);
    void open_line(size_t index);

    board::PcBoard board_;
    Com coms_[2] = {{1, {}, false}, {2, {}, false}};
};

TtyBoard& the_board() {
    static TtyBoard* the_board = new TtyBoard(); // lives until the process ends
    return *the_board;
}

// The UART that decodes `port`, and the register there; -1 for none.
int TtyBoard::uart_register(uint16_t port, uint8_t& reg) const {
    for (size_t i = 0; i < 2; ++i) {
        uint16_t base = board_.slot(i).base;
        if (port >= base && port < base + UART_REGISTER_COUNT) {
            reg = static_cast<uint8_t>(port - base);
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool TtyBoard::handler_on_vector(size_t index) const {
    return board_.routine_on(static_cast<uint8_t>(VECTOR_IRQ0 + board_.slot(index).irq)) != nullptr;
}

void TtyBoard::before_read(uint16_t port) {
    uint8_t reg = 0;
    int index = uart_register(port, reg);
    if (index < 0 || board_.busy()) {
        return; // not a UART, or a handler reads (the board serves the line side around it)
    }
    if (reg == UART_DATA || reg == UART_IIR || reg == UART_LSR) {
        pump(); // a program polling the UART sees what has arrived
        return;
    }
    if (reg != UART_MSR) {
        return;
    }
    tty_line::ModemInputs in = coms_[index].line.modem_inputs();
    model::Uart8250& u = uart(static_cast<size_t>(index));
    u.set_cts(in.cts);
    u.set_dsr(in.dsr);
    u.set_ri(in.ri);
    u.set_dcd(in.dcd);
}

void TtyBoard::after_write(uint16_t port, uint8_t) {
    uint8_t reg = 0;
    int index = uart_register(port, reg);
    if (index >= 0 && reg == UART_MCR) {
        close_if_released(static_cast<size_t>(index));
    }
}

void TtyBoard::vector_set(uint8_t number, hw_vector) {
    for (size_t i = 0; i < 2; ++i) {
        if (VECTOR_IRQ0 + board_.slot(i).irq == number) {
            close_if_released(i);
        }
    }
}

// Closes the device once the port is given up: the handler is no longer
// on the IRQ's vector and OUT2 is off.
void TtyBoard::close_if_released(size_t index) {
    Com& c = coms_[index];
    bool in_use = handler_on_vector(index) && (uart(index).modem_control() & MCR_OUT2);
    if (in_use) {
        c.armed = true;
    } else if (c.armed && !handler_on_vector(index) && !(uart(index).modem_control() & MCR_OUT2)) {
        c.armed = false;
        c.line.close();
    }
}

// "<program>: /dev/ttyS1: Permission denied", in the client's own name.
void report_open_failure(const std::string& device, const std::string& reason) {
    std::string line = std::string(program_invocation_short_name) + ": " + device + ": " + reason + "\n";
    platform_write(CONSOLE_STDERR, line.data(), static_cast<uint16_t>(line.size()));
}

void TtyBoard::bios_read(int number) {
    size_t index = static_cast<size_t>(number - 1);
    if (!coms_[index].line.is_open()) {
        open_line(index);
    }
    board_.set_bios_word(number, coms_[index].line.is_open() ? board_.slot(index).base : 0);
}

void TtyBoard::open_line(size_t index) {
    Com& c = coms_[index];
    tty_line::ComDevice chosen = tty_line::com_device(c.number);
    if (chosen.path.empty()) {
        report_open_failure("COM" + std::to_string(c.number), chosen.why_none);
        return;
    }
    const std::string& device = chosen.path;
    model::Uart8250& u = uart(index);
    // A signal that comes while the lock is taken and the line set up
    // waits until the clean-up that gives them back is in place.
    sigset_t before;
    signals::hold(before);
    std::string reason = c.line.open(device, u.divisor(), u.line_control());
    if (!reason.empty()) {
        signals::release(before);
        report_open_failure(device, reason);
        return;
    }
    model::LineSide side;
    side.transmit = [&c](uint8_t byte) { c.line.write_byte(byte); };
    side.line_settings = [&c](uint16_t divisor, uint8_t line_control) {
        c.line.apply_settings(divisor, line_control);
    };
    side.modem_control = [&c](uint8_t modem_control) { c.line.apply_modem_control(modem_control); };
    u.set_line_side(side);
    // Termios and locks given back at exit and on a signal, also for
    // library clients.
    exit_path::install();
    signals::install_for_library();
    signals::release(before);
}

// Hands a received byte to a UART whose receive register is empty.
bool TtyBoard::deliver_one() {
    bool delivered = false;
    for (size_t i = 0; i < 2; ++i) {
        tty_line::ComLine& line = coms_[i].line;
        if (line.queued() > 0 && !uart(i).data_ready()) {
            uart(i).receive(line.take_queued());
            delivered = true;
        }
    }
    return delivered;
}

// How many more bytes the lines may take in now: the receive buffer's
// room, less what is already on its way there. None while the buffer
// holds bytes: the program takes those first.
size_t TtyBoard::budget() {
    if (serial_rx_waiting() > 0) {
        return 0;
    }
    size_t on_the_way = 0;
    for (size_t i = 0; i < 2; ++i) {
        on_the_way += coms_[i].line.queued() + (uart(i).data_ready() ? 1 : 0);
    }
    size_t room = serial_rx_room();
    return room > on_the_way ? room - on_the_way : 0;
}

size_t TtyBoard::pump_lines() {
    size_t taken = 0;
    for (Com& c : coms_) {
        taken += c.line.read_available(budget());
    }
    return taken;
}

int TtyBoard::wait_fds(pollfd* fds, int capacity) {
    if (budget() == 0) {
        return 0; // nothing may be read: no reason to wake for it
    }
    int count = 0;
    for (Com& c : coms_) {
        int fd = c.line.wait_fd();
        if (fd >= 0 && count < capacity) {
            fds[count++] = pollfd{fd, POLLIN, 0};
        }
    }
    return count;
}

size_t TtyBoard::pump() {
    if (board_.busy()) {
        return 0; // a handler is running: it finishes first
    }
    size_t taken = pump_lines();
    board_.settle();
    return taken;
}

void TtyBoard::hang_up() {
    for (Com& c : coms_) {
        c.line.hang_up();
    }
}

void TtyBoard::release_all() {
    for (Com& c : coms_) {
        c.armed = false;
        c.line.release();
    }
}

} // namespace

board::PcBoard& board::current() {
    return the_board().board();
}

namespace tty_board {

size_t pump() {
    return the_board().pump();
}

int wait_fds(pollfd* fds, int capacity) {
    return the_board().wait_fds(fds, capacity);
}

void hang_up() {
    the_board().hang_up();
}

void release_all() {
    the_board().release_all();
}

} // namespace tty_board
