// modemsim: plays the far end of a modem for TOLLSPOT's tests and demo.
// See modemsim(1) (docs/modemsim.1), options.cpp for the command line and
// script.h for the scripts.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/modemsim/event_log.h"
#include "tools/modemsim/link.h"
#include "tools/modemsim/modem.h"
#include "tools/modemsim/parsers/options.h"

namespace {

// The handler writes a byte into [1] and poll() watches [0], so a signal that arrives just before
// poll() still wakes it. Nothing reads the byte back: the first signal ends the loop.
int signal_pipe[2] = {-1, -1};
volatile sig_atomic_t signal_seen = 0;

void on_signal(int number) {
    signal_seen = number;
    char byte = 1;
    if (write(signal_pipe[1], &byte, 1) < 0) {
        // The pipe is full: a signal is already pending, which is enough.
    }
}

// The monotonic clock does not jump when the system time is set, so waits and deadlines stay
// right.
double now_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void install_signals() {
    // Non-blocking matters to the handler: a blocking write to a full pipe would hang the program
    // inside it.
    if (pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("modemsim: pipe");
    }
    struct sigaction action{};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // Without this, a write to a peer that has gone would kill the program; now it fails with
    // EPIPE instead.
    signal(SIGPIPE, SIG_IGN);
}

// Milliseconds until `when` (rounded up so that we never wake early).
int timeout_until(double when, double now) {
    // A deadline 0.4 ms away gives 1, since 0 would make poll() spin until it came. One already
    // past gives 0.
    double ms = std::ceil((when - now) * 1000.0);
    if (ms < 0) return 0;
    if (ms > 1e6) return 1000000;
    return static_cast<int>(ms);
}

} // namespace

int main(int argc, char** argv) {
    using namespace modemsim;
    Options options;
    std::string error;
    switch (parse_options(argc, argv, options, error)) {
    case Parsed::Help:
        std::fputs(usage_text(), stdout);
        return 0;
    case Parsed::Version:
        std::puts("modemsim " MODEMSIM_VERSION);
        return 0;
    case Parsed::Mistake:
        std::fprintf(stderr, "modemsim: %s\n%s", error.c_str(), usage_text());
        return 2;
    case Parsed::Run:
        break;
    }
    if (!options.log_path.empty()) {
        int fd = open(options.log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::fprintf(stderr, "modemsim: %s: %s\n", options.log_path.c_str(), std::strerror(errno));
            return 2;
        }
        log_to(fd);
    }
    install_signals();

    // Link wants its events before there is a Modem, and Modem wants the Link. The lambdas hold
    // this pointer by reference, so no event may fire until it is set below; open() therefore
    // comes after that.
    Modem* modem = nullptr;
    LinkEvents events{
        [&] { modem->line_up(); },
        [&] { modem->line_down(); },
        [&](const std::string& bytes) { modem->received(bytes, now_seconds()); },
        [&](uint8_t state) { modem->line_state(state); },
    };
    Link link(options, events);
    Modem the_modem(options, link);
    modem = &the_modem;

    error = link.open();
    if (!error.empty()) {
        std::fprintf(stderr, "modemsim: %s\n", error.c_str());
        return 1;
    }
    double start = now_seconds();
    const char* reason = nullptr;
    for (;;) {
        double now = now_seconds();
        std::optional<double> due = modem->run_due(now);
        if (modem->hung_up()) {
            reason = "script hung up";
            break;
        }
        if (link.closed()) {
            reason = "peer closed the connection";
            break;
        }
        if (options.exit_after > 0 && now - start >= options.exit_after) {
            reason = "--exit-after";
            break;
        }
        // -1 lets poll() wait forever, and lower() keeps the shortest wait: with a step due in 250
        // ms, the exit in 1000 and a cap of 100, the result is 100.
        int timeout = -1;
        auto lower = [&timeout](int ms) { timeout = timeout < 0 ? ms : std::min(timeout, ms); };
        if (due) lower(timeout_until(*due, now));
        if (options.exit_after > 0) lower(timeout_until(start + options.exit_after, now));
        if (link.poll_cap_ms() >= 0) lower(link.poll_cap_ms());

        pollfd fds[2] = {{signal_pipe[0], POLLIN, 0}, link.watch()};
        int n = poll(fds, fds[1].fd >= 0 ? 2 : 1, timeout);
        // Looked at before n, because a signal can make poll() return -1 with EINTR.
        if (signal_seen != 0) {
            reason = signal_seen == SIGTERM ? "SIGTERM" : "SIGINT";
            break;
        }
        if (n < 0 && errno != EINTR) {
            std::perror("modemsim: poll");
            return 1;
        }
        // After EINTR n is -1 and revents means nothing, so the link is served as on a time-out.
        link.service(n > 0 && fds[1].fd >= 0 ? fds[1].revents : 0);
    }
    log_event("output queue peaked at " + std::to_string(link.output_peak()) + " bytes");
    log_event(std::string("exit: ") + reason);
    return 0;
}
