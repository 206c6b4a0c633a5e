// TOLLSPOT.EXE: the command on Windows.
#include "windows/win32.h"

#include <string>

#include "app/tollspot.h"
#include "serial/hardware/hosted/hosted.h"
#include "windows/console_control.h"
#include "windows/program_name.h"
#include "windows/windows_board.h"

namespace {

const int32_t LOWEST_RATE = 2;       // 115200 / 2 is the largest divisor that fits 16 bits
const int32_t HIGHEST_RATE = 115200; // divisor 1

// The driver refuses a port or a rate without a word, and the command
// says only "?Couldn't initialize serial port". Standard error gets the
// reason (a port that cannot be opened has given its own already).
void say_why_refused(char** argv) {
    int32_t port = decimal_value(argv[1]);
    int32_t rate = decimal_value(argv[2]);
    if (port != 1 && port != 2) {
        say_problem("port " + std::to_string(port) + ": no such port; 1 is COM1 and 2 is COM2");
    } else if (rate < LOWEST_RATE || rate > HIGHEST_RATE) {
        say_problem("rate " + std::to_string(rate) + ": the port runs at " + std::to_string(LOWEST_RATE) +
                    " to " + std::to_string(HIGHEST_RATE) + " bits per second");
    }
}

} // namespace

int main(int argc, char** argv) {
    console_control::for_command();
    int16_t count = static_cast<int16_t>(argc > 32767 ? 32767 : argc);
    int16_t status = tollspot_entry(count, argv);
    if (status == STATUS_ERROR && argc == 3) {
        say_why_refused(argv);
    }
    hosted::release_lines();
    if (const char* refusal = windows_board::refusal(); refusal[0] != '\0') {
        say_problem(std::string(refusal) + "; exiting with status 9");
        status = STATUS_ERROR;
    }
    // Ends every thread, a control handler holding a closing console
    // included.
    ExitProcess(static_cast<UINT>(status));
}
