// The machine of the Linux build: the PC board shared with the simulated
// PC (two UARTs at 0x3F8 on IRQ4 and 0x2F8 on IRQ3, the 8259, the
// interrupt flag, the vector table, the BIOS table), whose line side is a
// real tty per UART. Reading the BIOS word of COMn opens the device of
// COMn (posix/com_device.h: the client's choice, $TOLLSPOT_COMn, else
// /dev/ttyS0 and /dev/ttyS1); the word is 0 when it cannot be opened,
// with one stderr line saying why.
//
// Interrupts run synchronously in the main flow: whenever the program
// touches the board (a port, interrupts_on) or a clock or key service
// calls posix_lines_pump, what the ttys received is handed to the UARTs
// one byte at a time, each as soon as the receive register is empty, and
// the handler runs as it would on a PC.
#include <errno.h>
#include <stdlib.h>

#include <string>

#include "platform/services.h"
#include "posix/com_device_choice.h"
#include "posix/com_line.h"
#include "posix/exit_path.h"
#include "posix/posix_lines.h"
#include "posix/signals.h"
#include "serial/hardware/registers.h"
#include "serial/hardware/sim/pc_board.h"

namespace {

struct Com {
    int number;
    posix_hw::ComLine line;
    // The handler was on our IRQ's vector with OUT2 on: the port is in
    // use, and giving the vector back with OUT2 off closes the device.
    bool armed = false;
};

class TtyBoard : private board::BoardWatcher {
public:
    // IRQ3, IRQ4, IRQ5 and IRQ7 masked (0xB8), as at boot; the BIOS words
    // stay 0 until a device opens.
    TtyBoard()
        : board_({{COM1_STANDARD_BASE, 4}, {COM2_STANDARD_BASE, 3}}, 0xB8, 0, 0) {
        board_.set_watcher(this);
    }

    board::PcBoard& board() { return board_; }
    Com& com(size_t index) { return coms_[index]; }
    size_t pump();
    void hang_up();
    void release_all();

private:
    void before_access() override { pump_lines(); }
    void before_read(uint16_t port) override;
    void after_write(uint16_t port, uint8_t value) override;
    void vector_set(uint8_t number, hw_vector handler) override;
    void bios_read(int com) override;
    bool deliver_one() override;

    size_t pump_lines();
    model::Uart8250& uart(size_t index) { return board_.uart_at(index); }
    int index_of_register(uint16_t port, uint8_t reg) const;
    bool handler_on_vector(size_t index) const;
    void close_if_released(size_t index);
    void open_line(size_t index);

    board::PcBoard board_;
    Com coms_[2] = {{1, {}, false}, {2, {}, false}};
};

TtyBoard& tty_board() {
    static TtyBoard* the_board = new TtyBoard(); // lives until the process ends
    return *the_board;
}

// The UART whose register `reg` is at `port`, or -1.
int TtyBoard::index_of_register(uint16_t port, uint8_t reg) const {
    for (size_t i = 0; i < 2; ++i) {
        if (port == board_.slot(i).base + reg) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool TtyBoard::handler_on_vector(size_t index) const {
    return board_.routine_on(static_cast<uint8_t>(VECTOR_IRQ0 + board_.slot(index).irq)) != nullptr;
}

void TtyBoard::before_read(uint16_t port) {
    int index = index_of_register(port, UART_MSR);
    if (index < 0) {
        return;
    }
    posix_hw::ModemInputs in = coms_[index].line.modem_inputs();
    model::Uart8250& u = uart(static_cast<size_t>(index));
    u.set_cts(in.cts);
    u.set_dsr(in.dsr);
    u.set_ri(in.ri);
    u.set_dcd(in.dcd);
}

void TtyBoard::after_write(uint16_t port, uint8_t) {
    int index = index_of_register(port, UART_MCR);
    if (index >= 0) {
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
    posix_hw::ComDevice chosen = posix_hw::com_device(c.number);
    if (chosen.path.empty()) {
        report_open_failure("COM" + std::to_string(c.number), chosen.why_none);
        return;
    }
    const std::string& device = chosen.path;
    model::Uart8250& u = uart(index);
    std::string reason = c.line.open(device, u.divisor(), u.line_control());
    if (!reason.empty()) {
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
    exit_path_install();
    signals_install_for_library();
}

// Hands a received byte to a UART whose receive register is empty.
bool TtyBoard::deliver_one() {
    bool delivered = false;
    for (size_t i = 0; i < 2; ++i) {
        auto& queue = coms_[i].line.queue();
        if (!queue.empty() && !uart(i).data_ready()) {
            uint8_t byte = queue.front();
            queue.pop_front();
            uart(i).receive(byte);
            delivered = true;
        }
    }
    return delivered;
}

size_t TtyBoard::pump_lines() {
    size_t taken = 0;
    for (Com& c : coms_) {
        taken += c.line.read_available();
    }
    return taken;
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
    return tty_board().board();
}

size_t posix_lines_pump() {
    return tty_board().pump();
}

int posix_lines_wait_fds(pollfd* fds, int capacity) {
    int count = 0;
    for (size_t i = 0; i < 2; ++i) {
        int fd = tty_board().com(i).line.wait_fd();
        if (fd >= 0 && count < capacity) {
            fds[count++] = pollfd{fd, POLLIN, 0};
        }
    }
    return count;
}

void posix_lines_hang_up() {
    tty_board().hang_up();
}

void posix_lines_release_all() {
    tty_board().release_all();
}
