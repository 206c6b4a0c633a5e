/*
 * Runs the simulator as a child process and learns from its first line of output which pty it
 * serves. The constructor returns only once that line is in, so the device path is ready to open.
 * After that the child is followed through its log file, read afresh at each poll, and the
 * destructor ends and reaps it.
 */
#include "modemsim_process.h"

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <stdexcept>

extern char** environ;

namespace {
const int HANG_GUARD_MS = 30000;
}

ModemSimProcess::ModemSimProcess(std::vector<std::string> args) {
    args.insert(args.begin(), MODEMSIM_PATH);
    args.push_back("--log");
    args.push_back(log_path_);
    // These pointers lead into the strings of args, which must not change until the spawn is done.
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    int out[2];
    if (pipe(out) != 0) {
        throw std::runtime_error("pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    if (posix_spawn(&pid_, MODEMSIM_PATH, &actions, nullptr, argv.data(), environ) != 0) {
        throw std::runtime_error("cannot start modemsim");
    }
    posix_spawn_file_actions_destroy(&actions);
    // With our copy of the writing end open, a child that died silently would leave the read below
    // waiting forever.
    close(out[1]);
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') {
        line += c;
    }
    close(out[0]);
    if (line.rfind("PTY ", 0) != 0) {
        throw std::runtime_error("modemsim said: " + line);
    }
    device_ = line.substr(4);
}

ModemSimProcess::~ModemSimProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

std::string ModemSimProcess::log() const {
    return testing_support::file_bytes(log_path_);
}

bool poll_until(const std::function<bool()>& holds) {
    for (int waited = 0; waited < HANG_GUARD_MS; waited += 10) {
        if (holds()) {
            return true;
        }
        usleep(10 * 1000);
    }
    return false;
}

bool ModemSimProcess::wait_log(const std::string& text) const {
    return poll_until([&] { return log().find(text) != std::string::npos; });
}
