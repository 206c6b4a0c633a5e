/*
 * Turns console control events into a flag and a wake event for the main flow, or into a direct
 * end of the process, depending on which handler was installed first. Under the command's handler,
 * flag and event stay set until the break is taken, so several breaks before that count as one.
 */
#include "windows/console_control.h"

#include "app/tollspot.h"
#include "serial/hardware/hosted/hosted.h"
#include "windows/program_name.h"

namespace {

volatile LONG pending_break = 0;
volatile LONG installed = 0; // 1 the command's handler, 2 the library's

// Manual-reset, so it stays signalled until break_taken(). Both installers call this first, so the
// event exists before a handler can run.
HANDLE the_wake_event() {
    static HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    return event;
}

const char* event_name(DWORD type) {
    switch (type) {
    case CTRL_C_EVENT:
        return "Ctrl-C";
    case CTRL_BREAK_EVENT:
        return "Ctrl-Break";
    case CTRL_CLOSE_EVENT:
        return "the console closing";
    default:
        return "the session ending";
    }
}

BOOL WINAPI command_handler(DWORD type) {
    // The flag is set before the event, so a thread woken by the event finds the break pending.
    InterlockedExchange(&pending_break, 1);
    SetEvent(the_wake_event());
    if (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT) {
        return TRUE;
    }
    // The process ends when this returns: hold it while the main flow
    // closes the port and exits (the system allows a few seconds).
    Sleep(INFINITE);
    return TRUE;
}

BOOL WINAPI library_handler(DWORD type) {
    hosted::hang_up_lines();
    hosted::release_lines();
    say_problem(std::string("interrupted by ") + event_name(type) + "; exiting with status 2");
    ExitProcess(STATUS_KEY_ABORT);
}

} // namespace

namespace console_control {

void for_command() {
    the_wake_event();
    // Only the first install takes effect: once this is 1 or 2, neither function adds a handler.
    if (InterlockedCompareExchange(&installed, 1, 0) == 0) {
        SetConsoleCtrlHandler(command_handler, TRUE);
    }
}

void for_library() {
    the_wake_event();
    if (InterlockedCompareExchange(&installed, 2, 0) == 0) {
        SetConsoleCtrlHandler(library_handler, TRUE);
    }
}

bool break_pending() {
    return pending_break != 0;
}

void break_taken() {
    InterlockedExchange(&pending_break, 0);
    ResetEvent(the_wake_event());
}

HANDLE wake_event() {
    return the_wake_event();
}

} // namespace console_control
