#include "pty_child.h"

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
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

PtyChild::PtyChild() {
    char name[64];
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        throw std::runtime_error("openpty");
    }
    termios raw{};
    tcgetattr(master_, &raw);
    cfmakeraw(&raw);
    tcsetattr(master_, TCSANOW, &raw);
    device_ = name;
    char dir[] = "/tmp/tollspot-bench-XXXXXX";
    lock_dir_ = mkdtemp(dir);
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
    std::vector<std::string> env_text = {"TOLLSPOT_COM2=" + device_, "TOLLSPOT_LOCK_DIR=" + lock_dir_};
    std::vector<char*> env;
    for (std::string& e : env_text) env.push_back(e.data());
    env.push_back(nullptr);
    char prog[] = TOLLSPOT_PATH, port[] = "2", rate[] = "19200";
    char* argv[] = {prog, port, rate, nullptr};
    if (posix_spawn(&pid_, TOLLSPOT_PATH, &actions, &attributes, argv, env.data()) != 0) {
        throw std::runtime_error("cannot start tollspot");
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(pipe_fds[1]);
    out_ = pipe_fds[0];
    output_.clear();
}

bool PtyChild::wait_for_output(const std::string& text) {
    while (output_.find(text) == std::string::npos) {
        char buffer[256];
        ssize_t n = read(out_, buffer, sizeof buffer);
        if (n <= 0) {
            return false;
        }
        output_.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

void PtyChild::send(const std::string& bytes) {
    if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        throw std::runtime_error("write to the pty");
    }
}

int PtyChild::wait(rusage& usage) {
    int status = 0;
    wait4(pid_, &status, 0, &usage);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
