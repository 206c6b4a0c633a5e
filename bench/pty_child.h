// tollspot as a child process whose COM2 is a pty the benchmark holds:
// the benchmark plays the modem on the master side.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <string>

class PtyChild {
public:
    PtyChild();
    ~PtyChild();
    PtyChild(const PtyChild&) = delete;
    PtyChild& operator=(const PtyChild&) = delete;

    // Starts `tollspot 2 19200` (stdin /dev/null, no terminal).
    void start();
    // Reads the child's stdout until `text` has appeared.
    bool wait_for_output(const std::string& text);
    void send(const std::string& bytes);
    // Waits for the exit; returns the status and fills the child's usage.
    int wait(rusage& usage);

    int master() const { return master_; }

private:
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
