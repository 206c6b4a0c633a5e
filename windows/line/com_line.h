// One Win32 serial port behind a UART: opened for this program alone,
// set up through its DCB, its modem lines driven with EscapeCommFunction
// and read with GetCommModemStatus, received bytes taken only as far as
// the program has room for them (the rest waits in the port's driver),
// and the DCB and time-outs found at open given back on close.
//
// Reads are polled: ReadFile returns at once with what the driver holds
// (ReadIntervalTimeout MAXDWORD, no total time-out), never overlapped.
#pragma once

#include "windows/win32.h"

#include <cstdint>
#include <deque>
#include <string>

namespace com_line {

struct ModemInputs {
    bool cts, dsr, ri, dcd;
};

class ComLine {
public:
    ComLine();
    ~ComLine();
    ComLine(const ComLine&) = delete;
    ComLine& operator=(const ComLine&) = delete;

    // Opens `path` (\\.\COM7) with share mode 0, checks with GetCommState
    // that it is a serial device, and sets it up. `name` is how messages
    // call it (COM7). Returns an empty string, or the reason it failed
    // (nothing is left open then).
    std::string open(const std::string& name, const std::string& path, uint16_t divisor,
                     uint8_t line_control);
    bool is_open() const { return handle_ != INVALID_HANDLE_VALUE; }
    const std::string& name() const { return name_; }

    // Gives back the DCB and time-outs found at open (DTR left as the
    // program left it) and closes; forgets what was received. Safe from
    // the console's control thread.
    void close();

    // Sets the rate and format; false when the port did not take the rate
    // exactly (it reads back another).
    bool apply_settings(uint16_t divisor, uint8_t line_control);
    void apply_modem_control(uint8_t modem_control);
    // Drops DTR and raises RTS, as a closing driver leaves the lines.
    void hang_up();
    ModemInputs modem_inputs();
    // Waits for the byte to go out, at most a bounded time.
    void write_byte(uint8_t byte);

    // Moves what the port has now into the queue, at most `budget` bytes,
    // without waiting. Returns the number of bytes taken.
    size_t read_available(size_t budget);
    size_t queued() const { return queue_.size(); }
    uint8_t take_queued();

private:
    void set_lines_locked();
    void mark_gone(const char* what);

    HANDLE handle_ = INVALID_HANDLE_VALUE;
    std::string name_;
    DCB saved_dcb_{};
    COMMTIMEOUTS saved_timeouts_{};
    DCB dcb_{};
    bool gone_ = false;
    bool has_lines_ = true; // false once the port said it has no modem lines (Wine on a pty)
    bool dtr_ = false, rts_ = false;
    bool lines_known_ = false;
    std::deque<uint8_t> queue_;
    // Held around every use of the handle: close() may come from the
    // console's control thread.
    CRITICAL_SECTION lock_;
};

// The rate a divisor gives: 115200 / divisor, to the nearest bit per
// second (a divisor of 0 counts as 65536, as on the chip).
uint32_t divisor_rate(uint16_t divisor);
// Why a Win32 call failed, in the system's words, without the final
// period and line end.
std::string error_text(DWORD error);

} // namespace com_line
