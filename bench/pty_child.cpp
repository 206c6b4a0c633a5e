/*
 * Runs a program with its COM2 mapped to a pty and its stdout caught in a pipe. The constructor
 * makes the pty and the lock directory, start spawns the child, send writes to the master side,
 * and wait_for_output and wait gather the printed text in one buffer. start must come before the
 * calls that read or wait; a child not waited for is killed by the destructor.
 */
#include "pty_child.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

extern char** environ;

double seconds_of(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

double now_seconds() {
    timespec ts{};
    // The monotonic clock is not moved by setting the system time; its zero is arbitrary, so only
    // differences between two readings mean anything.
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

std::string make_lock_dir() {
    // /run/lock, where the locks go, is a tmpfs on a Linux system: so is
    // /dev/shm, unlike /tmp, whose file system would be measured instead.
    for (const char* base : {"/dev/shm", "/tmp"}) {
        std::string dir = std::string(base) + "/tollspot-bench-XXXXXX";
        // mkdtemp replaces the X's inside dir itself, so the string returned is the real path.
        if (mkdtemp(dir.data()) != nullptr) {
            return dir;
        }
    }
    throw std::runtime_error("no directory for the locks");
}

double cpu_seconds(const rusage& usage) {
    return seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
}

PtyChild::PtyChild(const char* program) : program_(program) {
    char name[64];
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        throw std::runtime_error("openpty");
    }
    termios raw{};
    // Raw mode stops the line discipline from echoing or translating bytes such as CR and LF on
    // their way through.
    tcgetattr(master_, &raw);
    cfmakeraw(&raw);
    tcsetattr(master_, TCSANOW, &raw);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    device_ = name;
    lock_dir_ = make_lock_dir();
}

PtyChild::~PtyChild() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    close(master_);
    close(slave_);
    if (out_ >= 0) close(out_);
    rmdir(lock_dir_.c_str());
}

void PtyChild::start() {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) {
        throw std::runtime_error("pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID); // no /dev/tty
    // The child sees these two variables only, not this process's environment. env points into
    // these strings, so they must stay unchanged until the spawn.
    std::vector<std::string> env_text = {"TOLLSPOT_COM2=" + device_, "TOLLSPOT_LOCK_DIR=" + lock_dir_};
    std::vector<char*> env;
    for (std::string& e : env_text) env.push_back(e.data());
    env.push_back(nullptr);
    std::string prog = program_, port = "2", rate = "19200";
    char* argv[] = {prog.data(), port.data(), rate.data(), nullptr};
    if (posix_spawn(&pid_, program_, &actions, &attributes, argv, env.data()) != 0) {
        throw std::runtime_error(std::string("cannot start ") + program_);
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // With the write end still open here, the pipe would never report its end and reading to the
    // end would block forever.
    close(pipe_fds[1]);
    out_ = pipe_fds[0];
    output_.clear();
}

void PtyChild::read_output(bool until_end) {
    char buffer[4096];
    ssize_t n;
    do {
        n = read(out_, buffer, sizeof buffer);
        if (n > 0) {
            output_.append(buffer, static_cast<size_t>(n));
        }
    } while (until_end ? n > 0 || (n < 0 && errno == EINTR) : false);
}

bool PtyChild::wait_for_output(const std::string& text) {
    // Searches everything gathered so far, so a text split between two reads is still found.
    while (output_.find(text) == std::string::npos) {
        size_t size = output_.size();
        read_output(false);
        if (output_.size() == size) {
            return false; // the pipe closed
        }
    }
    return true;
}

void PtyChild::send(const std::string& bytes, const std::atomic<bool>* stop) {
    size_t done = 0;
    while (done < bytes.size() && !(stop != nullptr && *stop)) {
        ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            // The pty is full: wait for room, but at most 100 ms, so that stop is looked at again.
            pollfd p{master_, POLLOUT, 0};
            poll(&p, 1, 100);
        } else if (n < 0 && errno != EINTR) {
            throw std::runtime_error("write to the pty");
        }
    }
}

int PtyChild::wait(rusage& usage) {
    int status = 0;
    wait4(pid_, &status, 0, &usage);
    // The child is reaped and its number may be reused, so the destructor must not signal it.
    pid_ = -1;
    read_output(true);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
