// The hosted board: the modelled PC board (serial/hardware/board/) in
// front of a serial line of the host system, as Linux and Windows run
// the driver. This header is what a host platform supplies to it; the
// board itself is hosted_board.h, the process's one board hosted.h.
//
// What the board does for every host, so that no platform does it again:
//  - reading the BIOS word of COMn opens the device COMn names (0 and one
//    stderr line "<program>: <device>: <reason>" when it cannot);
//  - the line is given back (Line::close) once the port's IRQ vector no
//    longer holds the program's handler and OUT2 is off, in either order;
//  - a write of modem control passes DTR and RTS on (Line::apply_modem_control),
//    a write of the divisor or line control the settings (apply_settings),
//    a byte written to the transmit register goes out (write_byte);
//  - a read of the modem status register reads the inputs first
//    (Line::modem_inputs);
//  - the lines are read only while the receive buffer is empty and only
//    into the room it has, counting the bytes already on their way; what
//    is read is handed to the UART one byte at a time, each once the
//    receive register is empty, so a burst waits in the host, never lost;
//  - the idle wait: at every clock reading the program makes, a caller
//    that is polling (the same reading a third time) sleeps until the
//    clock changes, a byte may be read, a key comes or the program is
//    asked to stop (poll_point.h).
//
// How a platform plugs in:
//  1. It implements Line for its device (a tty with termios and locks, a
//     COM handle), one object per port.
//  2. It implements Platform below and defines hosted::platform()
//     (hosted.h) to return it.
//  3. Its clocks call the poll point at every reading (hosted.h:
//     hosted::poll_point(); the three calls are in poll_point.h), and its
//     one clean-up calls hosted::release_lines(), its ending signal or
//     console handler hosted::hang_up_lines() first.
//  4. Its library takes the process's board (the objects of
//     hosted_process, which define board::current()) among its own
//     sources and links hosted_board; a program links the core, board_hal
//     (the access layer over the board), then that library
//     (serial/hardware/hosted/CMakeLists.txt, linux/CMakeLists.txt).
// The lines are read at one entry, HostedBoard::pump (hosted_board.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace hosted {

struct ModemInputs {
    bool cts, dsr, ri, dcd;
};

// One serial device of the host behind a UART. The board calls it from
// the main flow only, apart from hang_up and release, which may also be
// called from a signal or console control handler.
class Line {
public:
    virtual ~Line() = default;

    // Takes the device for ourselves (locks, exclusive open) and sets it
    // up at the UART's divisor (115200 / divisor bits per second) and
    // line control (data bits, parity, stop bits as the register holds
    // them). Returns an empty string, or the reason it cannot ("Permission
    // denied", "locked by process 1234"); nothing is left held then.
    virtual std::string open(const std::string& device, uint16_t divisor, uint8_t line_control) = 0;
    virtual bool is_open() const = 0;

    // The divisor or the line control changed (DLAB left out).
    virtual void apply_settings(uint16_t divisor, uint8_t line_control) = 0;
    // The modem control register was written: DTR is MCR_DTR, RTS
    // MCR_RTS (serial/hardware/registers.h); the other bits are the
    // board's.
    virtual void apply_modem_control(uint8_t modem_control) = 0;
    // CTS, DSR, RI and DCD as the device has them now. A line without
    // modem lines (a pty) answers as a modem that is on and has no call:
    // CTS and DSR on.
    virtual ModemInputs modem_inputs() = 0;
    // Sends one byte; a line that takes nothing for a bounded time drops
    // it rather than hold the program.
    virtual void write_byte(uint8_t byte) = 0;
    // Reads at most `budget` bytes of what the device has now into `into`,
    // never waiting. Fewer than `budget` means it had no more.
    virtual size_t read(uint8_t* into, size_t budget) = 0;

    // Gives the device back: its settings as found at open, closed, the
    // locks released.
    virtual void close() = 0;
    // The same from a signal or console handler: frees no memory, and is
    // safe to call more than once and after close.
    virtual void release() = 0;
    // Drops DTR and raises RTS, as a closing driver leaves the lines, so
    // that the modem hangs up; nothing on a line that is not open. Safe
    // in a signal or console handler.
    virtual void hang_up() = 0;
};

// The device a port's BIOS word opens: a path, or none and why.
struct DeviceChoice {
    std::string device;   // empty: no device
    std::string why_none; // "no device (TOLLSPOT_COM2 is empty)"
};

// What the board asks of the host platform.
class Platform {
public:
    virtual ~Platform() = default;

    // The line behind COMn (1 or 2); it lives as long as the board.
    virtual Line& line(int com) = 0;
    // The device COMn names now (the client's, the environment's or the
    // platform's default choice; device_choice.h has the common rule).
    virtual DeviceChoice device(int com) = 0;
    // The name the board's stderr lines begin with: the program's own.
    virtual const char* program_name() = 0;
    // One line to standard error, ending in "\n".
    virtual void say(const std::string& line) = 0;

    // Around Line::open: begin_open before it, end_open after it (opened
    // or not). A platform holds its ending signals back in between, and
    // once a line is open puts its clean-up in place (the exit path, the
    // handlers that give the line back).
    virtual void begin_open() {}
    virtual void end_open(bool /*opened*/) {}

    // True once the program was asked from outside to stop: the board
    // then never waits.
    virtual bool stop_requested() = 0;
    // Takes in what the keyboard has, never waiting.
    virtual void take_keys() = 0;
    // The idle wait: sleeps for at most `ms` milliseconds, and less when
    // a key comes, the program is asked to stop, or (only while
    // `lines_wanted`) a byte arrives on an open line. Returns true when
    // it may have been woken by one of those (the board then takes input
    // at once), false when the time ran out. A host that cannot wait on
    // its lines sleeps in short steps while `lines_wanted` and returns
    // true after each.
    virtual bool idle_wait(int ms, bool lines_wanted) = 0;

    // The host's clocks, which the calendar and tick clocks of
    // serial/hardware/hosted/clocks.cpp count on: nanoseconds on a clock
    // that never goes back (any origin), and the time of day in
    // nanoseconds since 1970 (read once, at the first clock reading).
    virtual int64_t monotonic_ns() = 0;
    virtual int64_t time_of_day_ns() = 0;
    // True while the calendar must wake each second although a wait on it
    // only needs its deadline (Linux: a job in the background, which looks
    // each second whether it is in the foreground again).
    virtual bool calendar_wakes_each_second() { return false; }
};

} // namespace hosted
