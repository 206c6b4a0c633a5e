// A fresh simulated PC and program for each log test, with a scratch
// directory for its log files.
#pragma once

#include <string>

#include "log/log.h"
#include "support/scratch_dir.h"
#include "support/sim_fixture.h"

namespace testing_support {

class LogTest : public SimTest {
protected:
    std::string path(const std::string& name) const { return dir.file(name); }
    // The screen text written since the last call.
    std::string new_screen_text() {
        std::string all = sim::stdout_text();
        std::string fresh = all.substr(screen_seen_);
        screen_seen_ = all.size();
        return fresh;
    }

    ScratchDir dir;

private:
    size_t screen_seen_ = 0;
};

} // namespace testing_support
