// The line to the other end: the master side of a pty, or one TCP
// connection (listening for it or making it). Non-blocking both ways:
// what cannot be written at once waits in an output queue, and while that
// queue is backed up no input is read.
#pragma once

#include <poll.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "tools/modemsim/nullmodem.h"
#include "tools/modemsim/parsers/options.h"

namespace modemsim {

struct LinkEvents {
    std::function<void()> up;                        // the other end is there
    std::function<void()> down;                      // ... and went away
    std::function<void(const std::string&)> data;    // bytes received
    std::function<void(uint8_t)> line_state;         // TCP: FF xx from DOSBox
};

class Link {
public:
    Link(const Options& options, LinkEvents events);
    ~Link();
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    // Opens the pty or the socket and prints its first stdout line
    // ("PTY /dev/pts/7", "LISTEN 5000", "CONNECT 127.0.0.1:5000").
    // Returns an empty string or the reason of the failure.
    std::string open();

    // The descriptor to watch and the events wanted; fd -1 when there is
    // nothing to watch now (then poll again within poll_cap_ms()).
    pollfd watch() const;
    int poll_cap_ms() const;
    // After poll (revents of the watched descriptor, 0 on a time-out).
    void service(short revents);

    void send(const std::string& bytes);
    // TCP: the nullmodem escape that sets the other end's CTS and DSR.
    void send_line_state(bool cts, bool dsr);
    bool has_line_state() const;
    bool is_up() const { return up_; }
    // The peer closed a TCP connection (modemsim then exits).
    bool closed() const { return closed_; }
    void hang_up();
    // The most the output queue ever held, for the log.
    size_t output_peak() const { return output_peak_; }

private:
    void check_pty_peer();
    void start_tcp_connection(int fd);
    void read_some();
    void queue(const std::string& bytes);
    void flush_output();
    void hold_input_while_backed_up();
    void lose_connection();

    const Options& options_;
    LinkEvents events_;
    int fd_ = -1;        // pty master or connected socket
    int listen_fd_ = -1; // TCP listener until a peer connects
    bool up_ = false;
    bool closed_ = false;
    std::string out_;
    bool input_held_ = false; // the other end takes no output: read nothing
    size_t output_peak_ = 0;
    std::optional<NullmodemDecoder> decoder_; // TCP: the line-state escapes
};

} // namespace modemsim
