// The ringing of an idle line: a spell of RINGs that begins when the line
// may ring (--first-ring after that, then every --ring-every seconds) and
// ends when it may not, with the caller-ID lines between the first RING
// and the second. RINGs a script sends count in the spell as well.
#pragma once

#include <optional>

namespace modemsim {

class RingCadence {
public:
    RingCadence(double first_ring, double ring_every, bool caller_id);

    // Whether the line may ring now: a spell begins or ends.
    void allow(bool allowed, double now);
    enum class Due { Nothing, Ring, CallerId };
    // What is due by `now`, one thing at a time; the caller sends it and
    // says so with rang() or caller_id_sent().
    Due due_by(double now) const;
    // When the next thing is due, while a spell lasts.
    std::optional<double> next() const;

    void rang();
    void caller_id_sent() { caller_id_sent_ = true; }
    int rings_in_spell() const { return rings_in_spell_; }
    int rings_in_all() const { return rings_in_all_; }

private:
    double ring_due() const;
    double caller_id_due() const;
    bool caller_id_wanted() const;

    double first_ring_;
    double ring_every_;
    bool caller_id_;
    std::optional<double> since_; // this spell began then
    int rings_in_spell_ = 0;
    int rings_in_all_ = 0;
    bool caller_id_sent_ = false;
};

} // namespace modemsim
