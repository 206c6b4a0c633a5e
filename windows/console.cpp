// Console output through the standard handles with WriteFile, unbuffered,
// each LF sent as CR LF whether the handle is the console, a file or a
// pipe: the bytes are DOS's.
#include "windows/win32.h"

#include "platform/services.h"

namespace {

void write_all(HANDLE h, const char* data, DWORD length) {
    while (length > 0) {
        DWORD written = 0;
        if (!WriteFile(h, data, length, &written, nullptr) || written == 0) {
            return; // closed or broken: nothing more can be said there
        }
        data += written;
        length -= written;
    }
}

} // namespace

void platform_write(int16_t handle, const char* data, uint16_t length) {
    HANDLE h = GetStdHandle(handle == CONSOLE_STDERR ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (h == nullptr || h == INVALID_HANDLE_VALUE) {
        return;
    }
    // Translated into a buffer and written in as few calls as it takes.
    char out[512];
    DWORD used = 0;
    for (uint16_t i = 0; i < length; ++i) {
        if (used + 2 > sizeof out) {
            write_all(h, out, used);
            used = 0;
        }
        if (data[i] == '\n') {
            out[used++] = '\r';
        }
        out[used++] = data[i];
    }
    write_all(h, out, used);
}
