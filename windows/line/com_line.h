// One Win32 serial port behind a UART (the hosted board's Line): opened
// for this program alone, set up through its DCB, its modem lines driven
// with EscapeCommFunction and read with GetCommModemStatus, and the DCB
// and time-outs found at open given back on close.
//
// Reads are polled: ReadFile returns at once with what the port's driver
// holds (ReadIntervalTimeout MAXDWORD, no total time-out), never
// overlapped, and never more than the board asks for: the rest waits in
// the driver.
#pragma once

#include <cstdint>
#include <string>

#include "serial/hardware/hosted/line.h"
#include "windows/win32.h"

namespace com_line {

class ComLine : public hosted::Line {
public:
    ComLine();
    ~ComLine() override;
    ComLine(const ComLine&) = delete;
    ComLine& operator=(const ComLine&) = delete;

    // `device` is the port's name (COM7, \\.\COM12; com_name.h makes it
    // a path). Opened with share mode 0; GetCommState must succeed on it.
    std::string open(const std::string& device, uint16_t divisor, uint8_t line_control) override;
    bool is_open() const override { return handle_ != INVALID_HANDLE_VALUE; }

    void apply_settings(uint16_t divisor, uint8_t line_control) override;
    void apply_modem_control(uint8_t modem_control) override;
    hosted::ModemInputs modem_inputs() override;
    // Waits for the byte to go out, at most a bounded time.
    void write_byte(uint8_t byte) override;
    size_t read(uint8_t* into, size_t budget) override;

    // The DCB and time-outs found at open given back (with DTR as the
    // program left it), and the port closed. Every one of these is safe
    // from the console's control thread, and more than once.
    void close() override;
    void release() override;
    void hang_up() override;

    // Why the port cannot serve the run, while it runs at another rate
    // than the last one set ("COM7: the port cannot run at 14400 bits
    // per second"); "" while it runs at that one. Wine on a pty leaves a
    // rate termios has no constant for at 38400 and says nothing: the
    // rate is read back.
    const std::string& refusal() const { return refusal_; }

private:
    void set_lines_locked();
    void mark_gone();

    HANDLE handle_ = INVALID_HANDLE_VALUE;
    std::string name_;
    DCB saved_dcb_{};
    COMMTIMEOUTS saved_timeouts_{};
    DCB dcb_{};
    bool gone_ = false;
    bool has_lines_ = true; // false once the port said it has no modem lines (Wine on a pty)
    bool dtr_ = false, rts_ = false;
    bool lines_known_ = false;
    std::string refusal_;
    // Held around every use of the handle: the console's control thread
    // may give the port back while the main flow uses it. It nests.
    CRITICAL_SECTION lock_;
};

// The rate a divisor gives: 115200 / divisor, to the nearest bit per
// second (a divisor of 0 counts as 65536, as on the chip).
uint32_t divisor_rate(uint16_t divisor);
// Why a Win32 call failed, in the system's words, without the final
// period and line end.
std::string error_text(DWORD error);

} // namespace com_line
