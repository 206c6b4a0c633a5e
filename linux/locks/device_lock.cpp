#include "linux/locks/device_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "linux/locks/lock_text.h"

namespace locks {

namespace {

// An empty or half-written lock younger than this belongs to a peer
// between creating its file and writing its pid, not to a dead one.
const time_t FRESH_SECONDS = 10;
// Rounds of link, judge, remove before giving up on a lock that keeps
// changing under us.
const int ATTEMPTS = 5;

std::string error_text(int error) {
    return std::strerror(error);
}

const char* kind_of(mode_t mode) {
    if (S_ISLNK(mode)) {
        return "a symbolic link";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISDIR(mode)) {
        return "a directory";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    return "not a regular file";
}

bool process_alive(pid_t pid) {
    return kill(pid, 0) == 0 || errno == EPERM;
}

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

struct LockState {
    enum Kind {
        ABSENT,   // no file there (any more)
        LIVE,     // its owner runs
        WRITING,  // a peer is still writing it
        STALE,    // its owner is gone, or it names none and is old
        REFUSED,  // a file we cannot judge: `reason` says why
    } kind = ABSENT;
    pid_t pid = 0;
    std::string reason;
    struct stat st{};
};

LockState refused(const std::string& reason) {
    LockState state;
    state.kind = LockState::REFUSED;
    state.reason = reason;
    return state;
}

std::string not_a_lock(const std::string& path, mode_t mode) {
    return "lock " + path + " is " + kind_of(mode) + ", not a lock file";
}

// Judges the file at a lock path without blocking on it, following it or
// taking anything but a regular file for a lock.
LockState examine_lock(const std::string& path) {
    LockState state;
    if (lstat(path.c_str(), &state.st) != 0) {
        return errno == ENOENT ? state : refused("cannot examine lock " + path + ": " + error_text(errno));
    }
    if (!S_ISREG(state.st.st_mode)) {
        return refused(not_a_lock(path, state.st.st_mode));
    }
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            return state;
        }
        return refused(errno == ELOOP ? not_a_lock(path, S_IFLNK)
                                      : "cannot read lock " + path + ": " + error_text(errno));
    }
    // Swapped for something else since lstat: judge what was opened.
    char text[64];
    ssize_t n = -1;
    if (fstat(fd, &state.st) == 0 && S_ISREG(state.st.st_mode)) {
        n = read(fd, text, sizeof text);
    }
    int read_error = errno;
    close(fd);
    if (!S_ISREG(state.st.st_mode)) {
        return refused(not_a_lock(path, state.st.st_mode));
    }
    if (n < 0) {
        return refused("cannot read lock " + path + ": " + error_text(read_error));
    }

    LockOwner owner = parse_lock_text(text, static_cast<size_t>(n));
    if (owner.text == LockText::PID) {
        state.pid = owner.pid;
        state.kind = process_alive(owner.pid) ? LockState::LIVE : LockState::STALE;
        return state;
    }
    bool short_file = state.st.st_size < static_cast<off_t>(HDB_LOCK_SIZE);
    bool fresh = std::time(nullptr) - state.st.st_mtim.tv_sec < FRESH_SECONDS;
    state.kind = short_file && fresh ? LockState::WRITING : LockState::STALE;
    return state;
}

// Removes a stale lock unless it changed since it was judged (a peer that
// replaced it meanwhile keeps its new lock). Returns an empty string, or
// the reason it could not be removed.
std::string remove_stale(const std::string& path, const struct stat& judged) {
    struct stat now{};
    if (lstat(path.c_str(), &now) != 0 || !same_file(now, judged)) {
        return {}; // gone or changed: judged again at the next round
    }
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
        return "cannot remove stale lock " + path + ": " + error_text(errno);
    }
    return {};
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

// Makes the temporary file that is linked to each lock name: our pid,
// mode 0644 whatever the umask, so that every peer can read it. Its
// descriptor stays open in `lock` (see UucpLock).
std::string make_temp_lock(const std::string& dir, const std::string& temp, UucpLock& lock) {
    int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = open(temp.c_str(), flags, 0644);
    if (fd < 0 && errno == EEXIST) {
        unlink(temp.c_str()); // left by an earlier process with our pid
        fd = open(temp.c_str(), flags, 0644);
    }
    if (fd < 0) {
        return "cannot make a lock file in " + dir + ": " + error_text(errno);
    }
    char text[16];
    int length = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(getpid()));
    struct stat st{};
    bool made = fchmod(fd, 0644) == 0 && write_all(fd, text, static_cast<size_t>(length)) &&
                fstat(fd, &st) == 0;
    if (!made) {
        int error = errno;
        close(fd);
        unlink(temp.c_str());
        return "cannot write a lock file in " + dir + ": " + error_text(error);
    }
    lock.fd = fd;
    lock.device = st.st_dev;
    lock.inode = st.st_ino;
    return {};
}

// Links the temporary file to one lock path, replacing a stale lock.
std::string take_one(const std::string& temp, const std::string& path) {
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        if (link(temp.c_str(), path.c_str()) == 0) {
            return {};
        }
        if (errno != EEXIST) {
            return "cannot make lock " + path + ": " + error_text(errno);
        }
        LockState state = examine_lock(path);
        switch (state.kind) {
        case LockState::ABSENT:
            break; // removed meanwhile: link again
        case LockState::LIVE:
            // Also our own pid: this process has the device open already
            // (as another port); a second opening must not take it away.
            return "locked by process " + std::to_string(state.pid);
        case LockState::WRITING:
            return "locked by a process still writing " + path;
        case LockState::REFUSED:
            return state.reason;
        case LockState::STALE:
            if (std::string reason = remove_stale(path, state.st); !reason.empty()) {
                return reason;
            }
            break;
        }
    }
    return "lock " + path + " keeps changing";
}

void add_names_of(const std::string& device, std::vector<std::string>& names) {
    auto add = [&names](const std::string& name) {
        if (std::find(names.begin(), names.end(), name) == names.end()) {
            names.push_back(name);
        }
    };
    size_t slash = device.find_last_of('/');
    add("LCK.." + (slash == std::string::npos ? device : device.substr(slash + 1)));
    const std::string dev = "/dev/";
    if (device.compare(0, dev.size(), dev) == 0) {
        std::string below = device.substr(dev.size());
        if (below.find('/') != std::string::npos) {
            std::replace(below.begin(), below.end(), '/', '_');
            add("LCK.." + below);
        }
    }
}

} // namespace

std::string lock_directory() {
    const char* dir = std::getenv("TOLLSPOT_LOCK_DIR");
    return dir != nullptr && *dir != '\0' ? dir : "/var/lock";
}

std::vector<std::string> lock_names_for(const std::string& given, const std::string& real) {
    std::vector<std::string> names;
    add_names_of(real, names);
    if (!given.empty() && given[0] == '/') {
        add_names_of(std::filesystem::path(given).lexically_normal().string(), names);
    }
    return names;
}

std::string take_uucp_lock(const std::vector<std::string>& names, UucpLock& lock) {
    std::string dir = lock_directory();
    struct stat st{};
    if (stat(dir.c_str(), &st) != 0) {
        if (errno == ENOENT) {
            return {}; // no lock directory on this system: flock alone guards
        }
        return "cannot use lock directory " + dir + ": " + error_text(errno);
    }
    if (!S_ISDIR(st.st_mode)) {
        return "lock directory " + dir + " is not a directory";
    }

    std::string temp = dir + "/LTMP.tollspot." + std::to_string(getpid());
    std::string reason = make_temp_lock(dir, temp, lock);
    for (size_t i = 0; reason.empty() && i < names.size(); ++i) {
        std::string path = dir + "/" + names[i];
        reason = take_one(temp, path);
        if (reason.empty()) {
            lock.paths.push_back(path);
        }
    }
    unlink(temp.c_str());
    if (!reason.empty()) {
        release_uucp_lock(lock);
    }
    return reason;
}

void remove_uucp_lock_files(const UucpLock& lock) {
    // Nothing here allocates, so that a signal handler may call it. A
    // name that still leads to the file we made is ours: while we hold
    // its descriptor, no other file can have its device and inode.
    for (const std::string& path : lock.paths) {
        struct stat st{};
        if (lock.fd >= 0 && lstat(path.c_str(), &st) == 0 && st.st_dev == lock.device &&
            st.st_ino == lock.inode) {
            unlink(path.c_str());
        }
    }
}

void forget_uucp_lock(UucpLock& lock) {
    if (lock.fd >= 0) {
        close(lock.fd);
        lock.fd = -1;
    }
    lock.paths.clear();
}

void release_uucp_lock(UucpLock& lock) {
    remove_uucp_lock_files(lock);
    forget_uucp_lock(lock);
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

} // namespace locks
