// The clock readings the program makes from a chosen moment on, to check
// where a wait started and when it stopped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/sim_pc.h"

namespace testing_support {

class ClockReadings {
public:
    ClockReadings()
        : ticks_from_(sim::tick_readings().size()),
          calendar_from_(sim::calendar_readings().size()) {}

    std::vector<int32_t> ticks() const { return since(sim::tick_readings(), ticks_from_); }
    std::vector<int32_t> calendar() const {
        return since(sim::calendar_readings(), calendar_from_);
    }

private:
    static std::vector<int32_t> since(const std::vector<int32_t>& all, size_t from) {
        return std::vector<int32_t>(all.begin() + static_cast<std::ptrdiff_t>(from), all.end());
    }
    size_t ticks_from_;
    size_t calendar_from_;
};

} // namespace testing_support
