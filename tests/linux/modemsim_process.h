// modemsim as a child process of a test, on a pty.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

// Checks `holds` every 10 ms until it does (true), or a hang guard of 30 s
// runs out (false).
bool poll_until(const std::function<bool()>& holds);

class ModemSimProcess {
public:
    explicit ModemSimProcess(std::vector<std::string> args);
    ~ModemSimProcess();
    ModemSimProcess(const ModemSimProcess&) = delete;
    ModemSimProcess& operator=(const ModemSimProcess&) = delete;

    const std::string& device() const { return device_; }
    std::string log() const;
    // Waits (with a hang guard) until the log holds `text`.
    bool wait_log(const std::string& text) const;

private:
    pid_t pid_ = -1;
    std::string device_;
    testing_support::ScratchDir folder_; // its log
    std::string log_path_ = folder_.file("modemsim.log");
};

