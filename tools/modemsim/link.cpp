#include "tools/modemsim/link.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "tools/modemsim/event_log.h"
#include "tools/modemsim/parsers/text_escapes.h"

namespace modemsim {

namespace {

// The output queue's marks: input is held above the first, taken again
// below the second.
const size_t OUTPUT_HIGH = 64 * 1024;
const size_t OUTPUT_LOW = 16 * 1024;

void print_first_line(const std::string& line) {
    std::string text = line + "\n";
    if (write(1, text.data(), text.size()) < 0) {
        // Nobody reads our stdout; the log still has it.
    }
}

void set_nonblocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

std::string errno_text(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

} // namespace

Link::Link(const Options& options, LinkEvents events) : options_(options), events_(std::move(events)) {}

Link::~Link() {
    if (fd_ >= 0) close(fd_);
    if (listen_fd_ >= 0) close(listen_fd_);
}

std::string Link::open() {
    if (options_.mode == Options::Pty) {
        fd_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd_ < 0 || grantpt(fd_) != 0 || unlockpt(fd_) != 0) {
            return errno_text("posix_openpt");
        }
        // Raw from the start, so nothing the other end has not set up yet
        // is echoed back or translated. Set on the master, this is the
        // slave's setting, and it outlives the slave's opens and closes.
        termios raw{};
        tcgetattr(fd_, &raw);
        cfmakeraw(&raw);
        raw.c_cflag |= CLOCAL | CREAD;
        tcsetattr(fd_, TCSANOW, &raw);
        const char* name = ptsname(fd_);
        if (name == nullptr) {
            return errno_text("ptsname");
        }
        // Until a slave has been opened once, the master does not report
        // HUP for "no one there"; open and close it so that it does.
        int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slave >= 0) {
            close(slave);
        }
        print_first_line(std::string("PTY ") + name);
        log_event(std::string("pty ") + name);
        return {};
    }

    decoder_.emplace([this](const std::string& bytes) { events_.data(bytes); },
                     [this](uint8_t state) { events_.line_state(state); });

    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    std::string port = std::to_string(options_.port);
    const char* host = options_.mode == Options::TcpListen ? "127.0.0.1" : options_.host.c_str();
    if (int rc = getaddrinfo(host, port.c_str(), &hints, &found); rc != 0) {
        return std::string("getaddrinfo: ") + gai_strerror(rc);
    }
    sockaddr_in address{};
    std::memcpy(&address, found->ai_addr, sizeof address);
    freeaddrinfo(found);

    if (options_.mode == Options::TcpListen) {
        listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int yes = 1;
        setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(listen_fd_, 1) != 0) {
            return errno_text("listen");
        }
        socklen_t length = sizeof address;
        getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length);
        set_nonblocking(listen_fd_);
        print_first_line("LISTEN " + std::to_string(ntohs(address.sin_port)));
        log_event("listening on port " + std::to_string(ntohs(address.sin_port)));
        return {};
    }

    // The listener (DOSBox) may still be starting: retry for a while.
    for (int attempt = 0; attempt < 300; ++attempt) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            print_first_line("CONNECT " + options_.host + ":" + port);
            start_tcp_connection(fd);
            return {};
        }
        close(fd);
        usleep(100 * 1000);
    }
    return errno_text("connect");
}

void Link::start_tcp_connection(int fd) {
    fd_ = fd;
    set_nonblocking(fd_);
    int yes = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    up_ = true;
    log_event("peer connected");
    events_.up();
}

pollfd Link::watch() const {
    pollfd p{-1, 0, 0};
    if (listen_fd_ >= 0 && fd_ < 0) {
        p.fd = listen_fd_;
        p.events = POLLIN;
    } else if (fd_ >= 0 && (up_ || options_.mode != Options::Pty)) {
        p.fd = fd_;
        p.events = static_cast<short>((input_held_ ? 0 : POLLIN) | (out_.empty() ? 0 : POLLOUT));
    }
    return p;
}

int Link::poll_cap_ms() const {
    // A pty master reports HUP all the time while no one has the slave
    // open, so it cannot be waited on then: look again soon.
    return options_.mode == Options::Pty && !up_ ? 20 : -1;
}

void Link::check_pty_peer() {
    pollfd p{fd_, POLLIN, 0};
    poll(&p, 1, 0);
    bool present = (p.revents & POLLHUP) == 0;
    if (present && !up_) {
        up_ = true;
        log_event("peer opened the pty");
        events_.up();
    } else if (!present && up_) {
        // Keep what it had not read yet; take nothing more for it.
        up_ = false;
        log_event("peer closed the pty");
        events_.down();
    }
}

void Link::service(short revents) {
    if (closed_) {
        return;
    }
    if (options_.mode == Options::Pty) {
        if (fd_ < 0) {
            return;
        }
        if (up_ && (revents & POLLIN) && !input_held_) {
            read_some();
        }
        check_pty_peer();
        if (up_) {
            flush_output();
        }
        return;
    }
    if (fd_ < 0) {
        if (revents & POLLIN) {
            int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                close(listen_fd_);
                listen_fd_ = -1;
                start_tcp_connection(fd);
            }
        }
        return;
    }
    // A connection that broke is read even while input is held, to see it go.
    if ((revents & (POLLHUP | POLLERR)) || ((revents & POLLIN) && !input_held_)) {
        read_some();
    }
    if (!closed_ && (revents & POLLOUT)) {
        flush_output();
    }
}

void Link::read_some() {
    // One buffer a turn, so that the main loop looks at signals and the
    // time limit between reads however fast the other end sends.
    char buffer[4096];
    ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n > 0) {
        std::string bytes(buffer, static_cast<size_t>(n));
        log_event("rx " + printable(bytes));
        if (decoder_) {
            decoder_->feed(bytes);
        } else {
            events_.data(bytes);
        }
        return;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        return;
    }
    if (options_.mode != Options::Pty) {
        lose_connection();
    }
    // A pty's EIO while the slave is closed is seen by check_pty_peer.
}

void Link::lose_connection() {
    log_event("peer closed the connection");
    up_ = false;
    closed_ = true;
    close(fd_);
    fd_ = -1;
    events_.down();
}

void Link::send(const std::string& bytes) {
    if (bytes.empty() || fd_ < 0) {
        return;
    }
    log_event("tx " + printable(bytes));
    queue(decoder_ ? nullmodem_escape_data(bytes) : bytes);
}

bool Link::has_line_state() const {
    return options_.mode != Options::Pty;
}

void Link::send_line_state(bool cts, bool dsr) {
    if (!has_line_state() || fd_ < 0) {
        return;
    }
    log_event(std::string("line CTS=") + (cts ? "1" : "0") + " DSR=" + (dsr ? "1" : "0"));
    queue(nullmodem_line_state(cts, dsr));
}

void Link::queue(const std::string& bytes) {
    out_ += bytes;
    output_peak_ = std::max(output_peak_, out_.size());
    flush_output();
}

void Link::flush_output() {
    while (!out_.empty() && fd_ >= 0) {
        ssize_t n = write(fd_, out_.data(), out_.size());
        if (n > 0) {
            out_.erase(0, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno != EAGAIN && options_.mode != Options::Pty) {
            lose_connection(); // reset or gone: nothing will ever take it
            return;
        }
        break; // full (EAGAIN), or a pty without a reader (EIO): later
    }
    hold_input_while_backed_up();
}

void Link::hold_input_while_backed_up() {
    // As a modem's flow control: while the other end takes no output, take
    // no more input from it, so the queue stays bounded and what it sent
    // waits (unanswered, not lost) in the kernel until it reads again.
    if (!input_held_ && out_.size() >= OUTPUT_HIGH) {
        input_held_ = true;
        log_event("output backed up (" + std::to_string(out_.size()) + " bytes): input held");
    } else if (input_held_ && out_.size() <= OUTPUT_LOW) {
        input_held_ = false;
        log_event("output drained: input taken again");
    }
}

void Link::hang_up() {
    log_event("hangup");
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    up_ = false;
    closed_ = true;
}

} // namespace modemsim
