/*
 * Counts escape characters by the gaps between bytes; due adds the guard time to the last byte's
 * time, so all times must come from one clock.
 */
#include "tools/modemsim/escape_guard.h"

namespace modemsim {

void EscapeGuard::start(double now) {
    last_ = now;
    count_ = 0;
}

void EscapeGuard::byte(char c, char escape, double guard, double now) {
    double gap = now - last_;
    if (c == escape && count_ == 0 && gap >= guard) {
        count_ = 1;
    } else if (c == escape && count_ > 0 && count_ < 3 && gap < guard) {
        ++count_;
    } else {
        // A fourth escape character within the guard time sets the count back to 0.
        count_ = c == escape && gap >= guard ? 1 : 0;
    }
    last_ = now;
}

std::optional<double> EscapeGuard::due(double guard) const {
    if (count_ < 3) {
        return std::nullopt;
    }
    return last_ + guard;
}

} // namespace modemsim
