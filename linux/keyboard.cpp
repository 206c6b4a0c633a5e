#include "linux/keyboard.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include "linux/exit_path.h"
#include "linux/key_decoder.h"
#include "platform/services.h"

namespace keyboard {

namespace {

// How long a lone ESC waits for the rest of an escape sequence.
const int ESCAPE_WAIT_MS = 30;

struct Terminal {
    bool started = false;
    int fd = -1;
    bool own_fd = false;
    bool ended = false; // the terminal hung up
    termios saved{};    // as we found it when we last took it
    volatile sig_atomic_t raw = false; // ours now: keys are read
    KeyDecoder decoder;
};

Terminal term;

int open_terminal() {
    if (isatty(0)) {
        return 0;
    }
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
        term.own_fd = true;
    }
    return fd;
}

// A background job's terminal belongs to the shell: its settings are not
// ours to change and its keys not ours to read (the kernel would stop
// us for either). A terminal that is not our controlling one has no
// foreground for us (tcgetpgrp fails) and is used as it is.
// Async-signal-safe.
bool in_foreground() {
    pid_t foreground = tcgetpgrp(term.fd);
    return foreground < 0 || foreground == getpgrp();
}

// Gives the terminal its settings back, if we are in its foreground.
void give_back() {
    if (term.raw) {
        term.raw = false;
        if (in_foreground()) {
            tcsetattr(term.fd, TCSANOW, &term.saved);
        }
    }
}

// Non-canonical, no echo, as the terminal is now otherwise: when we are
// in its foreground and it is not ours already. Async-signal-safe.
void take() {
    if (term.fd < 0 || term.raw || term.ended || !in_foreground()) {
        return; // a background job looks once a pass, and only looks
    }
    // No Ctrl-Z between the look at the foreground and the change: the
    // settings would be changed for a stopped job.
    sigset_t stop, before;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_BLOCK, &stop, &before);
    termios t{};
    if (in_foreground() && tcgetattr(term.fd, &t) == 0) {
        term.saved = t;
        t.c_lflag &= ~(ICANON | ECHO | ECHONL | IEXTEN);
        t.c_iflag &= ~(ICRNL | INLCR | IGNCR);
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        // TCSANOW, not TCSAFLUSH: a key typed before the wait began counts.
        term.raw = tcsetattr(term.fd, TCSANOW, &t) == 0;
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

// Reads what is there after waiting at most wait_ms. Returns the number
// of bytes read; -1 when the terminal has hung up.
int read_now(int wait_ms) {
    pollfd p{term.fd, POLLIN, 0};
    if (poll(&p, 1, wait_ms) <= 0) {
        return 0;
    }
    if (!(p.revents & POLLIN)) {
        return p.revents & (POLLHUP | POLLERR | POLLNVAL) ? -1 : 0;
    }
    uint8_t buffer[64];
    ssize_t n = read(term.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EIO && !in_foreground()) {
        term.raw = false; // moved to the background meanwhile: the shell has it
        return 0;
    }
    if (n <= 0) {
        return -1;
    }
    for (ssize_t i = 0; i < n; ++i) {
        term.decoder.feed(buffer[i]);
    }
    return static_cast<int>(n);
}

} // namespace

void start() {
    if (term.started) {
        return;
    }
    term.started = true;
    int fd = open_terminal();
    if (fd < 0) {
        return;
    }
    termios t{};
    if (tcgetattr(fd, &t) != 0) {
        if (term.own_fd) {
            close(fd);
        }
        return;
    }
    term.fd = fd;
    exit_path::install(); // also for library clients with a main of their own
    take();
}

// At most two reads a call, whatever the terminal sends: a flood of keys
// never holds the program.
size_t pump() {
    take(); // back in the foreground, or still there
    if (!term.raw || term.ended || !term.decoder.has_room()) {
        return 0;
    }
    int n = read_now(0);
    size_t taken = n > 0 ? static_cast<size_t>(n) : 0;
    // An ESC is either a key of its own or the start of a sequence whose
    // rest is on its way: wait a moment for the rest.
    if (n >= 0 && term.decoder.pending()) {
        n = read_now(ESCAPE_WAIT_MS);
        if (n == 0) {
            term.decoder.flush_pending(); // nothing followed
        }
        taken += n > 0 ? static_cast<size_t>(n) : 0;
    }
    if (n < 0) {
        term.ended = true;
        term.decoder.flush_pending();
    }
    return taken;
}

bool code_waiting() {
    return !term.decoder.codes().empty();
}

uint8_t take_code() {
    auto& codes = term.decoder.codes();
    if (codes.empty()) {
        return 0;
    }
    uint8_t code = codes.front();
    codes.pop_front();
    return code;
}

int wait_fd() {
    return !term.raw || term.ended || !term.decoder.has_room() ? -1 : term.fd;
}

bool waits_for_foreground() {
    return term.fd >= 0 && !term.raw && !term.ended;
}

void restore() {
    give_back();
}

void suspend() {
    give_back();
}

void resume() {
    take();
}

} // namespace keyboard

// Never waits (the clock readings do): what the terminal has is read
// now, so that a key beats the bytes in the receive buffer.
int16_t platform_key_waiting() {
    keyboard::start();
    if (keyboard::code_waiting()) {
        return 1;
    }
    keyboard::pump();
    return keyboard::code_waiting() ? 1 : 0;
}

uint8_t platform_key_read() {
    return keyboard::take_code();
}
