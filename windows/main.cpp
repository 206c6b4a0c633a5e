// TOLLSPOT.EXE: the command on Windows.
#include "windows/win32.h"

#include <string>

#include "app/tollspot.h"
#include "serial/hardware/hosted/argument_refusal.h"
#include "serial/hardware/hosted/hosted.h"
#include "windows/console_control.h"
#include "windows/program_name.h"
#include "windows/windows_board.h"

int main(int argc, char** argv) {
    console_control::for_command();
    // An argc of 40000 would wrap to -25536 in int16_t, so the count stops at 32767.
    int16_t count = static_cast<int16_t>(argc > 32767 ? 32767 : argc);
    int16_t status = tollspot_entry(count, argv);
    if (std::string why = hosted::unexplained_refusal(status, argc, argv); !why.empty()) {
        say_problem(why);
    }
    // ExitProcess below never returns from main, so the ports are given back here, before it.
    hosted::release_lines();
    // A port's refusal replaces whatever status the command returned, success included.
    if (const char* refusal = windows_board::refusal(); refusal[0] != '\0') {
        say_problem(std::string(refusal) + "; exiting with status 9");
        status = STATUS_ERROR;
    }
    // Ends every thread, a control handler holding a closing console
    // included.
    ExitProcess(static_cast<UINT>(status));
}
