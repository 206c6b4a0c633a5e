// The log's files: binary, opened for reading and appending, created when
// missing, never truncated. A handle is a slot of a small table.
#include "windows/win32.h"

#include "platform/services.h"

namespace {

const int16_t SLOTS = 16;
HANDLE files[SLOTS];

HANDLE file_of(int16_t file) {
    return file >= 0 && file < SLOTS ? files[file] : nullptr;
}

} // namespace

int16_t platform_file_open_append(const char* path) {
    if (path == nullptr) {
        return -1;
    }
    for (int16_t slot = 0; slot < SLOTS; ++slot) {
        if (files[slot] != nullptr) {
            continue;
        }
        HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            return -1;
        }
        files[slot] = h;
        return slot;
    }
    return -1;
}

void platform_file_seek_end(int16_t file) {
    if (HANDLE h = file_of(file)) {
        SetFilePointer(h, 0, nullptr, FILE_END);
    }
}

// Each write goes to the end, whatever the position, as with O_APPEND.
// Errors are dropped: the log must never stop the program.
void platform_file_write(int16_t file, const char* data, uint16_t length) {
    HANDLE h = file_of(file);
    if (h == nullptr || data == nullptr) {
        return;
    }
    SetFilePointer(h, 0, nullptr, FILE_END);
    DWORD written = 0;
    WriteFile(h, data, length, &written, nullptr);
}

void platform_file_close(int16_t file) {
    if (HANDLE h = file_of(file)) {
        CloseHandle(h);
        files[file] = nullptr;
    }
}
