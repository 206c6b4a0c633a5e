#include "device_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace posix_lock {

namespace {

// The pid written in a lock file, or 0 if it holds none we can read.
pid_t read_lock_pid(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    char text[32] = {};
    ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) {
        return 0;
    }
    long pid = std::strtol(text, nullptr, 10);
    return pid > 0 ? static_cast<pid_t>(pid) : 0;
}

bool process_alive(pid_t pid) {
    return kill(pid, 0) == 0 || errno == EPERM;
}

bool write_all(int fd, const char* text, size_t length) {
    while (length > 0) {
        ssize_t n = write(fd, text, length);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        text += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

std::string lock_directory() {
    const char* dir = std::getenv("TOLLSPOT_LOCK_DIR");
    return dir != nullptr && *dir != '\0' ? dir : "/var/lock";
}

std::string lock_path_for(const std::string& device) {
    size_t slash = device.find_last_of('/');
    std::string base = slash == std::string::npos ? device : device.substr(slash + 1);
    return lock_directory() + "/LCK.." + base;
}

std::string take_uucp_lock(const std::string& device, UucpLock& lock) {
    std::string path = lock_path_for(device);
    std::string temp = lock_directory() + "/LTMP.tollspot." + std::to_string(getpid());
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST) {
        unlink(temp.c_str()); // left by an earlier process with our pid
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    }
    if (fd < 0) {
        return {}; // no lock directory we may write in: flock alone guards
    }
    char text[16];
    int length = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(getpid()));
    bool written = write_all(fd, text, static_cast<size_t>(length));
    close(fd);
    if (!written) {
        unlink(temp.c_str());
        return {};
    }

    std::string result;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (link(temp.c_str(), path.c_str()) == 0) {
            lock.path = path;
            break;
        }
        if (errno != EEXIST) {
            break; // e.g. a file system without hard links: flock alone
        }
        // Our own pid: this process has the device open already (as
        // another port); a second opening must not take its lock away.
        pid_t owner = read_lock_pid(path);
        if (owner != 0 && process_alive(owner)) {
            result = "locked by process " + std::to_string(owner);
            break;
        }
        // Stale (its process is gone, or it holds no pid): replace it.
        unlink(path.c_str());
    }
    unlink(temp.c_str());
    return result;
}

void release_uucp_lock(UucpLock& lock) {
    if (lock.path.empty()) {
        return;
    }
    if (read_lock_pid(lock.path) == getpid()) {
        unlink(lock.path.c_str());
    }
    lock.path.clear();
}

std::string take_flock(int fd) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        return {};
    }
    if (errno == EWOULDBLOCK) {
        return "locked by another process";
    }
    return {}; // a device that cannot be flocked is used all the same
}

} // namespace posix_lock
