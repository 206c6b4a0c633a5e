// The PC board of a host platform: the standard PC's two UARTs
// (serial/hardware/board/standard_pc.h), the 8259, the interrupt flag,
// the vector table and the BIOS table, with a host's serial line (line.h)
// behind each UART.
// What it does for the platform is listed in line.h.
//
// Interrupts run synchronously in the main flow. The lines are read at
// one entry, pump(), which is called from two places only: the UART's
// line side when the program reads its receive side (the receive
// register, the identification or the line status: a program polling
// the chip sees what has arrived), and the poll point at a clock reading
// (poll_point.h: the core's loops take bytes from the receive buffer and
// read a clock, never the UART).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "serial/hardware/board/pc_board.h"
#include "serial/hardware/hosted/line.h"

namespace hosted {

// What the board asks of the driver's receive buffer (the core's
// serial_rx_waiting and serial_rx_room unless a test gives its own).
struct ReceiveBuffer {
    uint16_t (*waiting)();
    uint16_t (*room)();
};

ReceiveBuffer driver_receive_buffer();

class HostedBoard : private board::BoardWatcher {
public:
    explicit HostedBoard(Platform& platform, ReceiveBuffer buffer = driver_receive_buffer());
    HostedBoard(const HostedBoard&) = delete;
    HostedBoard& operator=(const HostedBoard&) = delete;

    board::PcBoard& board() { return board_; }
    Platform& platform() { return platform_; }

    // Reads what the open lines have (never waits), as far as lines_may_read
    // allows, and lets the UARTs take it, running the receive handler
    // where the interrupt gate is open. Does nothing while a handler runs.
    // Returns the number of bytes read from the lines.
    size_t pump();
    // Whether a line may be read now: the receive buffer is empty and has
    // room beyond what is already on its way.
    bool lines_may_read() { return budget() > 0; }
    // Bytes waiting in the receive buffer.
    uint16_t bytes_waiting() const { return buffer_.waiting(); }

    // Drops DTR (RTS up) on every open line. Safe in a signal handler.
    void hang_up();
    // Gives every open line back. Safe in a signal handler, and more than
    // once.
    void release();

private:
    struct Port {
        int com;
        // The handler was on our IRQ's vector with OUT2 on: the port is
        // in use, and giving the vector back with OUT2 off closes it.
        bool armed = false;
        std::deque<uint8_t> queue; // read from the line, not yet in the UART
    };

    void vector_set(uint8_t number, hw_vector handler) override;
    void bios_read(int com) override;
    bool deliver_one() override;

    Line& line(size_t index) { return platform_.line(ports_[index].com); }
    model::Uart8250& uart(size_t index) { return board_.uart_at(index); }
    size_t budget();
    size_t read_line(size_t index);
    void open_line(size_t index);
    void attach_line_side(size_t index);
    void modem_inputs_wanted(size_t index);
    void close_if_released(size_t index);
    void report_refusal(const std::string& device, const std::string& reason);

    Platform& platform_;
    ReceiveBuffer buffer_;
    board::PcBoard board_;
    Port ports_[2] = {{1, false, {}}, {2, false, {}}};
};

} // namespace hosted
