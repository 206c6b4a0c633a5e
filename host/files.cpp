// The log's files on a host: binary, opened for reading and appending,
// created when missing, never truncated. A handle is the descriptor.
#include <cerrno>
#include <fcntl.h>
#include <set>
#include <unistd.h>

#include "platform/services.h"

namespace {

// Descriptors this module opened: the others (the console's among them)
// are never written, positioned or closed through a file handle.
std::set<int>& open_files() {
    static std::set<int> files;
    return files;
}

bool is_ours(int16_t file) {
    return open_files().count(file) != 0;
}

} // namespace

int16_t platform_file_open_append(const char* path) {
    if (path == nullptr) {
        return -1;
    }
    int fd;
    do {
        fd = ::open(path, O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return -1;
    }
    if (fd > 0x7FFF) { // does not fit a handle
        ::close(fd);
        return -1;
    }
    open_files().insert(fd);
    return static_cast<int16_t>(fd);
}

void platform_file_seek_end(int16_t file) {
    if (is_ours(file)) {
        (void)::lseek(file, 0, SEEK_END);
    }
}

void platform_file_write(int16_t file, const char* data, uint16_t length) {
    if (!is_ours(file) || data == nullptr) {
        return;
    }
    // Errors are dropped: the log must never stop the program.
    while (length > 0) {
        ssize_t n = ::write(file, data, length);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        data += n;
        length = static_cast<uint16_t>(length - n);
    }
}

void platform_file_close(int16_t file) {
    if (is_ours(file)) {
        open_files().erase(file);
        ::close(file);
    }
}
