/* The yardstick of the Windows benchmark: the least a Win32 C program can
 * do for the same job under the same constraint. It opens the port
 * %TOLLSPOT_COM2% names (COM7), sets it to 19200 bps 8N1, says it is
 * waiting, and for 7 s polls the port as TOLLSPOT.EXE does while idle
 * (ReadFile returning at once, then Sleep for the same 10 ms step),
 * looking for RING; then it says what it found, gives the port its
 * settings back and exits with 1 (RING) or 0. No keyboard, no UART. */
#include <windows.h>

#include <stdlib.h>
#include <string.h>

#define POLL_STEP_MS 10

static void say(const char* text) {
    DWORD written;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, (DWORD)strlen(text), &written, NULL);
}

int main(void) {
    const char* name = getenv("TOLLSPOT_COM2");
    char path[64] = "\\\\.\\";
    strncat(path, name ? name : "COM2", sizeof path - 5);
    HANDLE port = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
    DCB saved, dcb;
    COMMTIMEOUTS saved_timeouts, polled = {MAXDWORD, 0, 0, 0, 0};
    saved.DCBlength = sizeof saved;
    if (port == INVALID_HANDLE_VALUE || !GetCommState(port, &saved) ||
        !GetCommTimeouts(port, &saved_timeouts)) {
        return 9;
    }
    dcb = saved;
    dcb.BaudRate = 19200;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    SetCommState(port, &dcb);
    SetCommTimeouts(port, &polled);
    say("Waiting 7 seconds for RING.\r\n");

    static const char RING[] = "RING";
    int matched = 0, found = 0;
    ULONGLONG deadline = GetTickCount64() + 7000;
    while (!found && GetTickCount64() < deadline) {
        char buffer[4096];
        DWORD n = 0;
        if (!ReadFile(port, buffer, sizeof buffer, &n, NULL)) {
            break;
        }
        for (DWORD i = 0; i < n && !found; ++i) {
            matched = buffer[i] == RING[matched] ? matched + 1 : (buffer[i] == 'R' ? 1 : 0);
            found = matched == 4;
        }
        if (n == 0) {
            Sleep(POLL_STEP_MS);
        }
    }
    say(found ? "RING detected.\r\n" : "Nothing detected.\r\n");
    SetCommState(port, &saved);
    SetCommTimeouts(port, &saved_timeouts);
    CloseHandle(port);
    return found ? 1 : 0;
}
