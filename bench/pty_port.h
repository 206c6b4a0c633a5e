// A pty whose slave side is this process's COM2, opened with serial_open:
// the benchmark plays the modem on the master side. Closes the port and
// the pty when it goes.
#pragma once

#include <string>

class PtyPort {
public:
    PtyPort();
    ~PtyPort();
    PtyPort(const PtyPort&) = delete;
    PtyPort& operator=(const PtyPort&) = delete;

    // False when the pty could not be made or the port not opened.
    bool opened() const { return opened_; }
    int master() const { return master_; }

private:
    int master_ = -1;
    int slave_ = -1;
    bool opened_ = false;
    std::string lock_dir_;
};
