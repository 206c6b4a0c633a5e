// The machine of the Windows build: the PC board shared with the simulated
// PC and Linux (two UARTs at 0x3F8 on IRQ4 and 0x2F8 on IRQ3, the 8259,
// the interrupt flag, the vector table, the BIOS table), whose line side is
// a Win32 COM port per UART. Reading the BIOS word of COMn opens the port
// of COMn (windows/line/com_name.h); the word is 0 when it cannot be
// opened, with one stderr line saying why.
//
// Bytes are read from a port only while the receive buffer is empty, and
// no more than it has room for, counting those already on their way: the
// rest waits in the port's driver, so a burst is never lost between the
// port and the buffer.
#include <cstdlib>
#include <string>

#include "platform/services.h"
#include "serial/hardware/board/pc_board.h"
#include "serial/hardware/registers.h"
#include "serial/serial.h"
#include "windows/com_lines.h"
#include "windows/console_control.h"
#include "windows/line/com_line.h"
#include "windows/line/com_name.h"
#include "windows/program_name.h"

namespace {

struct Com {
    int number;
    com_line::ComLine line;
    // The handler was on our IRQ's vector with OUT2 on: the port is in
    // use, and giving the vector back with OUT2 off closes the device.
    bool armed = false;
};

class ComBoard : private board::BoardWatcher {
public:
    // IRQ3, IRQ4, IRQ5 and IRQ7 masked (0xB8), as at boot; the BIOS words
    // stay 0 until a device opens.
    ComBoard()
        : board_({{COM1_STANDARD_BASE, 4}, {COM2_STANDARD_BASE, 3}}, 0xB8, 0, 0) {
        board_.set_watcher(this);
    }

    board::PcBoard& board() { return board_; }
    Com& com(size_t index) { return coms_[index]; }
    size_t pump();
    void hang_up();
    void release_all();

    bool may_read();
    const std::string& refusal() const { return refusal_; }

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
    std::string refusal_;
};

ComBoard& com_board() {
    static ComBoard* the_board = new ComBoard(); // lives until the process ends
    return *the_board;
}

// The UART that decodes `port`, and the register there; -1 for none.
int ComBoard::uart_register(uint16_t port, uint8_t& reg) const {
    for (size_t i = 0; i < 2; ++i) {
        uint16_t base = board_.slot(i).base;
        if (port >= base && port < base + UART_REGISTER_COUNT) {
            reg = static_cast<uint8_t>(port - base);
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool ComBoard::handler_on_vector(size_t index) const {
    return board_.routine_on(static_cast<uint8_t>(VECTOR_IRQ0 + board_.slot(index).irq)) != nullptr;
}

void ComBoard::before_read(uint16_t port) {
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
    com_line::ModemInputs in = coms_[index].line.modem_inputs();
    model::Uart8250& u = uart(static_cast<size_t>(index));
    u.set_cts(in.cts);
    u.set_dsr(in.dsr);
    u.set_ri(in.ri);
    u.set_dcd(in.dcd);
}

void ComBoard::after_write(uint16_t port, uint8_t) {
    uint8_t reg = 0;
    int index = uart_register(port, reg);
    if (index >= 0 && reg == UART_MCR) {
        close_if_released(static_cast<size_t>(index));
    }
}

void ComBoard::vector_set(uint8_t number, hw_vector) {
    for (size_t i = 0; i < 2; ++i) {
        if (VECTOR_IRQ0 + board_.slot(i).irq == number) {
            close_if_released(i);
        }
    }
}

// Closes the device once the port is given up: the handler is no longer
// on the IRQ's vector and OUT2 is off.
void ComBoard::close_if_released(size_t index) {
    Com& c = coms_[index];
    bool in_use = handler_on_vector(index) && (uart(index).modem_control() & MCR_OUT2);
    if (in_use) {
        c.armed = true;
    } else if (c.armed && !handler_on_vector(index) && !(uart(index).modem_control() & MCR_OUT2)) {
        c.armed = false;
        c.line.close();
    }
}

void ComBoard::bios_read(int number) {
    size_t index = static_cast<size_t>(number - 1);
    if (!coms_[index].line.is_open()) {
        open_line(index);
    }
    board_.set_bios_word(number, coms_[index].line.is_open() ? board_.slot(index).base : 0);
}

void ComBoard::open_line(size_t index) {
    Com& c = coms_[index];
    com_line::ComName chosen = com_line::com_name(c.number);
    if (chosen.path.empty()) {
        say_problem("COM" + std::to_string(c.number) + ": " + chosen.why_none);
        return;
    }
    model::Uart8250& u = uart(index);
    std::string reason = c.line.open(chosen.name, chosen.path, u.divisor(), u.line_control());
    if (!reason.empty()) {
        say_problem(chosen.name + ": " + reason);
        return;
    }
    model::LineSide side;
    side.transmit = [&c](uint8_t byte) { c.line.write_byte(byte); };
    side.line_settings = [this, &c](uint16_t divisor, uint8_t line_control) {
        if (!c.line.apply_settings(divisor, line_control) && refusal_.empty()) {
            refusal_ = c.line.name() + ": the port cannot run at " +
                       std::to_string(com_line::divisor_rate(divisor)) + " bits per second";
        }
    };
    side.modem_control = [&c](uint8_t modem_control) { c.line.apply_modem_control(modem_control); };
    u.set_line_side(side);
    // The port given back on Ctrl-C and at exit, also for library clients.
    console_control::for_library();
    static bool at_exit_installed = false;
    if (!at_exit_installed) {
        at_exit_installed = std::atexit([] { com_lines::release_all(); }) == 0;
    }
}

// Hands a received byte to a UART whose receive register is empty.
bool ComBoard::deliver_one() {
    bool delivered = false;
    for (size_t i = 0; i < 2; ++i) {
        com_line::ComLine& line = coms_[i].line;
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
size_t ComBoard::budget() {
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

size_t ComBoard::pump_lines() {
    size_t taken = 0;
    for (Com& c : coms_) {
        taken += c.line.read_available(budget());
    }
    return taken;
}

bool ComBoard::may_read() {
    return (coms_[0].line.is_open() || coms_[1].line.is_open()) && budget() > 0;
}

size_t ComBoard::pump() {
    if (board_.busy()) {
        return 0; // a handler is running: it finishes first
    }
    size_t taken = pump_lines();
    board_.settle();
    return taken;
}

void ComBoard::hang_up() {
    for (Com& c : coms_) {
        c.line.hang_up();
    }
}

void ComBoard::release_all() {
    for (Com& c : coms_) {
        c.armed = false;
        c.line.close();
    }
}

} // namespace

board::PcBoard& board::current() {
    return com_board().board();
}

namespace com_lines {

size_t pump() {
    return com_board().pump();
}

bool may_read() {
    return com_board().may_read();
}

void hang_up() {
    com_board().hang_up();
}

void release_all() {
    com_board().release_all();
}

const char* refusal() {
    return com_board().refusal().c_str();
}

} // namespace com_lines
