// Files for the diagnostic log: binary DOS handles, no translation.
#include "dos/dos_calls.h"
#include "platform/services.h"

namespace {
constexpr uint16_t ERROR_FILE_NOT_FOUND = 2;
}

int16_t platform_file_open_append(const char* path) {
    // Open for reading and writing; create only a file that is missing,
    // since creating truncates.
    DosResult opened = dos_call(0x3D02, 0, 0, near_offset(path));
    if (!opened.failed) {
        return static_cast<int16_t>(opened.ax);
    }
    if (opened.ax != ERROR_FILE_NOT_FOUND) {
        return -1;
    }
    DosResult created = dos_call(0x3C00, 0, 0, near_offset(path));
    return created.failed ? int16_t{-1} : static_cast<int16_t>(created.ax);
}

void platform_file_seek_end(int16_t file) {
    dos_call(0x4202, static_cast<uint16_t>(file), 0, 0);
}

void platform_file_write(int16_t file, const char* data, uint16_t length) {
    if (length != 0) {
        dos_call(0x4000, static_cast<uint16_t>(file), length, near_offset(data));
    }
}

void platform_file_close(int16_t file) {
    dos_call(0x3E00, static_cast<uint16_t>(file));
}
