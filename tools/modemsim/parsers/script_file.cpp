/*
 * Loads a whole script into memory once the path has proved to be a regular file within the size
 * limit. The checks use the open descriptor, so they concern the very file that is then read, even
 * if the path is replaced meanwhile. After a successful open, a failure only sets `error`, which
 * ends the read loop, so the descriptor is closed on each path.
 */
#include "tools/modemsim/parsers/script_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace modemsim {

namespace {
const off_t SCRIPT_MAX = 1024 * 1024;
}

std::string read_script_file(const std::string& path, std::string& text) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return std::strerror(errno);
    }
    struct stat info{};
    std::string error;
    if (fstat(fd, &info) != 0) {
        error = std::strerror(errno);
    } else if (S_ISDIR(info.st_mode)) {
        error = "is a directory, not a script";
    } else if (!S_ISREG(info.st_mode)) {
        error = "not a regular file";
    } else if (info.st_size > SCRIPT_MAX) {
        error = "larger than a megabyte, too large for a script";
    }
    // Cleared even if a check failed; a failure midway leaves what was read so far.
    text.clear();
    char buffer[4096];
    while (error.empty()) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            error = std::strerror(errno);
        } else if (n == 0) {
            break;
        } else if (text.size() + static_cast<size_t>(n) > static_cast<size_t>(SCRIPT_MAX)) {
            error = "larger than a megabyte, too large for a script"; // it grew while read
        } else {
            text.append(buffer, static_cast<size_t>(n));
        }
    }
    close(fd);
    return error;
}

} // namespace modemsim
