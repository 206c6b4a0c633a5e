// The "+++" escape from data mode, with its guard times: a second (S12)
// of silence, three escape characters each less than the guard time after
// the one before, and the guard time of silence again. The characters are
// data all the same; only the silence after them makes the escape.
#pragma once

#include <optional>

namespace modemsim {

class EscapeGuard {
public:
    // Data mode begins (or begins again): the silence counts from now.
    void start(double now);
    // A byte from the other end at `now`.
    void byte(char c, char escape, double guard, double now);
    // When the escape takes effect if nothing else comes, once three
    // escape characters came in time.
    std::optional<double> due(double guard) const;

private:
    double last_ = 0.0;
    int count_ = 0;
};

} // namespace modemsim
