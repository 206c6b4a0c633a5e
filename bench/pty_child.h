// A program (tollspot, or the C baseline) as a child process whose COM2
// is a pty the benchmark holds: the benchmark plays the modem on the
// master side, which is non-blocking.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <atomic>
#include <string>

class PtyChild {
public:
    explicit PtyChild(const char* program);
    ~PtyChild();
    PtyChild(const PtyChild&) = delete;
    PtyChild& operator=(const PtyChild&) = delete;

    // Starts `program 2 19200` (stdin /dev/null, no terminal).
    void start();
    // Reads the child's stdout until `text` has appeared.
    bool wait_for_output(const std::string& text);
    // Writes all of `bytes` into the line as fast as the pty takes them,
    // unless `stop` is set first.
    void send(const std::string& bytes, const std::atomic<bool>* stop = nullptr);
    // Waits for the exit; returns the status and fills the child's usage.
    int wait(rusage& usage);
    // What the child has written to stdout so far (all of it, after wait).
    const std::string& output() const { return output_; }

    int master() const { return master_; }

private:
    void read_output(bool until_end);

    const char* program_;
    int master_ = -1;
    int slave_ = -1;
    int out_ = -1;
    pid_t pid_ = -1;
    std::string device_;
    std::string lock_dir_;
    std::string output_;
};

double seconds_of(const timeval& t);
double now_seconds();
// A fresh directory for the UUCP locks, on a tmpfs when there is one.
std::string make_lock_dir();
// User and system CPU seconds of a usage.
double cpu_seconds(const rusage& usage);
