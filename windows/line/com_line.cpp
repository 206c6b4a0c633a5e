#include "windows/line/com_line.h"

#include <algorithm>
#include <cmath>

#include "serial/hardware/registers.h"
#include "windows/line/com_name.h"
#include "windows/program_name.h"

namespace com_line {

namespace {

// How long a transmitted byte may wait for the port before it is dropped
// (a stuck line must not hang the program).
const DWORD WRITE_WAIT_MS = 2000;

class Held {
public:
    explicit Held(CRITICAL_SECTION& lock) : lock_(lock) { EnterCriticalSection(&lock_); }
    ~Held() { LeaveCriticalSection(&lock_); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    CRITICAL_SECTION& lock_;
};

std::string open_failure(DWORD error) {
    switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return "in use by another program";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return "no such port";
    default:
        return error_text(error);
    }
}

// The line control register's format in a DCB.
void set_format(DCB& dcb, uint8_t line_control) {
    dcb.ByteSize = static_cast<BYTE>(5 + (line_control & LCR_WORD_LENGTH));
    if (line_control & LCR_TWO_STOP_BITS) {
        dcb.StopBits = dcb.ByteSize == 5 ? ONE5STOPBITS : TWOSTOPBITS;
    } else {
        dcb.StopBits = ONESTOPBIT;
    }
    if (!(line_control & LCR_PARITY_ENABLE)) {
        dcb.Parity = NOPARITY;
    } else if (line_control & LCR_STICK_PARITY) {
        dcb.Parity = (line_control & LCR_EVEN_PARITY) ? SPACEPARITY : MARKPARITY;
    } else {
        dcb.Parity = (line_control & LCR_EVEN_PARITY) ? EVENPARITY : ODDPARITY;
    }
    dcb.fParity = dcb.Parity != NOPARITY;
}

// Raw bytes, no flow control of the driver's own: the program does its
// CTS handshake itself, as on a PC.
void make_raw(DCB& dcb) {
    dcb.fBinary = TRUE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fTXContinueOnXoff = TRUE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
}

} // namespace

uint32_t divisor_rate(uint16_t divisor) {
    double rate = 115200.0 / (divisor == 0 ? 65536.0 : divisor);
    return static_cast<uint32_t>(std::max(1L, std::lround(rate)));
}

std::string error_text(DWORD error) {
    char text[256] = "";
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                             0, text, sizeof text, nullptr);
    std::string s(text, n);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == '.' || s.back() == ' ')) {
        s.pop_back();
    }
    return s.empty() ? "error " + std::to_string(error) : s;
}

ComLine::ComLine() {
    InitializeCriticalSection(&lock_);
}

ComLine::~ComLine() {
    close();
    DeleteCriticalSection(&lock_);
}

std::string ComLine::open(const std::string& device, uint16_t divisor, uint8_t line_control) {
    Held held(lock_);
    HANDLE h = CreateFileA(com_path(device).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return open_failure(GetLastError());
    }
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    COMMTIMEOUTS timeouts{};
    if (!GetCommState(h, &dcb) || !GetCommTimeouts(h, &timeouts)) {
        CloseHandle(h);
        return "not a serial device";
    }
    // Polled reads: what the driver holds now, at once. Writes end after a
    // bounded wait.
    COMMTIMEOUTS polled{};
    polled.ReadIntervalTimeout = MAXDWORD;
    polled.WriteTotalTimeoutConstant = WRITE_WAIT_MS;
    if (!SetCommTimeouts(h, &polled)) {
        std::string reason = error_text(GetLastError());
        CloseHandle(h);
        return reason;
    }
    handle_ = h;
    name_ = device;
    refusal_.clear();
    saved_dcb_ = dcb;
    saved_timeouts_ = timeouts;
    dcb_ = dcb;
    make_raw(dcb_);
    gone_ = false;
    has_lines_ = true;
    lines_known_ = false;
    PurgeComm(h, PURGE_RXCLEAR | PURGE_TXCLEAR);
    apply_settings(divisor, line_control); // the lock is the thread's own: it nests
    return {};
}

void ComLine::close() {
    Held held(lock_);
    if (handle_ == INVALID_HANDLE_VALUE) {
        return;
    }
    // The DCB as found, but DTR as the program left it: a DCB that enables
    // DTR would raise it again before the close, and the modem would not
    // hang up.
    DCB back = saved_dcb_;
    if (lines_known_ && !dtr_ && back.fDtrControl == DTR_CONTROL_ENABLE) {
        back.fDtrControl = DTR_CONTROL_DISABLE;
    }
    SetCommState(handle_, &back);
    SetCommTimeouts(handle_, &saved_timeouts_);
    CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
}

void ComLine::release() {
    close();
}

void ComLine::mark_gone() {
    if (gone_) {
        return;
    }
    gone_ = true;
    // Said at once, so that a wait that goes on to its time-out does not
    // pass for a check that was made.
    say_problem(name_ + ": the port went away; nothing more can be received");
}

void ComLine::apply_settings(uint16_t divisor, uint8_t line_control) {
    Held held(lock_);
    if (handle_ == INVALID_HANDLE_VALUE || gone_) {
        return;
    }
    DCB wanted = dcb_;
    wanted.BaudRate = divisor_rate(divisor);
    set_format(wanted, line_control);
    // Keep the lines where the program has them: the DCB's DTR and RTS
    // control would otherwise set them anew.
    if (lines_known_) {
        wanted.fDtrControl = dtr_ ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
        wanted.fRtsControl = rts_ ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE;
    }
    SetCommState(handle_, &wanted);
    DCB now{};
    now.DCBlength = sizeof now;
    if (!GetCommState(handle_, &now)) {
        return;
    }
    dcb_ = now;
    dcb_.ByteSize = wanted.ByteSize; // a pty under Wine reads back 8 data bits and garbled parity
    dcb_.Parity = wanted.Parity;
    dcb_.StopBits = wanted.StopBits;
    // The rate is what matters: at another rate every byte is noise. The
    // last setting counts (the driver sets the rate, then the format).
    refusal_.clear();
    if (now.BaudRate != wanted.BaudRate) {
        refusal_ = name_ + ": the port cannot run at " + std::to_string(wanted.BaudRate) +
                   " bits per second";
    }
}

// Each write of modem control goes to the port: the driver writes it a
// few times a run.
void ComLine::apply_modem_control(uint8_t modem_control) {
    Held held(lock_);
    dtr_ = (modem_control & MCR_DTR) != 0;
    rts_ = (modem_control & MCR_RTS) != 0;
    lines_known_ = true;
    set_lines_locked();
}

void ComLine::hang_up() {
    Held held(lock_);
    if (handle_ != INVALID_HANDLE_VALUE) {
        apply_modem_control(MCR_RTS);
    }
}

void ComLine::set_lines_locked() {
    if (handle_ == INVALID_HANDLE_VALUE || gone_ || !has_lines_) {
        return;
    }
    if (!EscapeCommFunction(handle_, dtr_ ? SETDTR : CLRDTR) ||
        !EscapeCommFunction(handle_, rts_ ? SETRTS : CLRRTS)) {
        has_lines_ = false; // a port without modem lines (Wine on a pty)
    }
}

hosted::ModemInputs ComLine::modem_inputs() {
    Held held(lock_);
    if (handle_ == INVALID_HANDLE_VALUE || gone_) {
        return hosted::ModemInputs{false, false, false, false};
    }
    DWORD bits = 0;
    if (has_lines_ && GetCommModemStatus(handle_, &bits)) {
        return hosted::ModemInputs{(bits & MS_CTS_ON) != 0, (bits & MS_DSR_ON) != 0, (bits & MS_RING_ON) != 0,
                           (bits & MS_RLSD_ON) != 0};
    }
    // No modem lines to read: a modem that is on and has no call.
    return hosted::ModemInputs{true, true, false, false};
}

void ComLine::write_byte(uint8_t byte) {
    Held held(lock_);
    if (handle_ == INVALID_HANDLE_VALUE || gone_) {
        return;
    }
    DWORD written = 0;
    if (!WriteFile(handle_, &byte, 1, &written, nullptr)) {
        DWORD error = GetLastError();
        if (error != ERROR_TIMEOUT) {
            mark_gone();
        }
    }
}

size_t ComLine::read(uint8_t* into, size_t budget) {
    Held held(lock_);
    if (handle_ == INVALID_HANDLE_VALUE || gone_) {
        return 0;
    }
    size_t taken = 0;
    while (taken < budget) {
        DWORD want = static_cast<DWORD>(std::min<size_t>(budget - taken, 65536));
        DWORD n = 0;
        if (!ReadFile(handle_, into + taken, want, &n, nullptr)) {
            mark_gone(); // a USB modem unplugged, say: stop reading from it
            return taken;
        }
        taken += n;
        if (n < want) {
            return taken; // all there was
        }
    }
    return taken;
}

} // namespace com_line
