// The Windows build's pieces of the hosted board (serial/hardware/hosted/):
// a Win32 COM port behind each UART (windows/line/com_line.h), the port
// COMn names (the client's choice, %TOLLSPOT_COMn%, else COM1 and COM2),
// the clean-up put in place once a port is open, and the idle wait: on
// the console's input and the control handler's event, in short steps
// while a port may be read (a port's bytes cannot be waited for), and
// the clocks (windows/clocks.h).
#include "windows/windows_board.h"

#include <cstdlib>
#include <string>

#include "platform/services.h"
#include "serial/hardware/hosted/device_choice.h"
#include "serial/hardware/hosted/hosted.h"
#include "windows/clocks.h"
#include "windows/console_control.h"
#include "windows/keyboard.h"
#include "windows/line/com_line.h"
#include "windows/program_name.h"

namespace {

// How often an idle program looks at a port that may be read.
const DWORD LINE_POLL_MS = 10;

class WindowsPlatform : public hosted::Platform {
public:
    hosted::Line& line(int com) override { return lines_[com - 1]; }
    hosted::DeviceChoice device(int com) override {
        return hosted::chosen_device(com, com == 1 ? "COM1" : "COM2");
    }
    const char* program_name() override { return ::program_name().c_str(); }
    void say(const std::string& line) override {
        platform_write(CONSOLE_STDERR, line.data(), static_cast<uint16_t>(line.size()));
    }

    // The port given back on Ctrl-C and at exit, also for library clients.
    void end_open(bool opened) override {
        static bool at_exit = false;
        if (opened && !at_exit) {
            console_control::for_library();
            at_exit = std::atexit(hosted::release_lines) == 0;
        }
    }

    bool stop_requested() override { return console_control::break_pending() || refusal()[0] != '\0'; }
    void take_keys() override { keyboard::pump(); }
    bool idle_wait(int ms, bool lines_wanted) override;

    int64_t monotonic_ns() override { return clocks::monotonic_ns(); }
    int64_t time_of_day_ns() override { return clocks::time_of_day_ns(); }

    const char* refusal() const {
        for (const com_line::ComLine& line : lines_) {
            if (!line.refusal().empty()) {
                return line.refusal().c_str();
            }
        }
        return "";
    }

private:
    com_line::ComLine lines_[2];
};

bool WindowsPlatform::idle_wait(int ms, bool lines_wanted) {
    HANDLE handles[2] = {console_control::wake_event(), keyboard::wait_handle()};
    DWORD count = handles[1] != nullptr ? 2 : 1;
    DWORD timeout = ms > 0 ? static_cast<DWORD>(ms) : 0;
    if (lines_wanted && timeout > LINE_POLL_MS) {
        timeout = LINE_POLL_MS;
    }
    return WaitForMultipleObjects(count, handles, FALSE, timeout) != WAIT_TIMEOUT || lines_wanted;
}

WindowsPlatform& windows_platform() {
    static WindowsPlatform* the_platform = new WindowsPlatform(); // lives until the process ends
    return *the_platform;
}

} // namespace

hosted::Platform& hosted::platform() {
    return windows_platform();
}

const char* windows_board::refusal() {
    return windows_platform().refusal();
}
