// What the simulated modem does: RING on a cadence while the line is up
// (and, with --ring-when-dtr, while DTR is up), caller-ID lines after the
// first RING, the script, and OK for every AT command.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "link.h"
#include "options.h"

namespace modemsim {

class Modem {
public:
    Modem(const Options& options, Link& link);

    void line_up(double now);
    void line_down(double now);
    void received(const std::string& bytes, double now);
    // FF xx from DOSBox: bit 0 RTS, bit 1 DTR.
    void line_state(uint8_t state, double now);

    // Runs whatever is due; returns the time of the next thing to do, or
    // nothing when only the other end can start something.
    std::optional<double> run_due(double now);
    bool hung_up() const { return hung_up_; }

private:
    bool ringing_allowed() const;
    void update_ringing(double now);
    void send_ring();
    void send_caller_id();
    void answer(const std::string& command);

    const Options& options_;
    Link& link_;
    bool up_ = false;
    bool dtr_ = false;
    bool cts_ = true;
    bool dsr_ = true;
    bool echo_;
    bool hung_up_ = false;

    std::optional<double> ringing_since_; // this ringing spell started then
    int rings_in_spell_ = 0;
    int rings_total_ = 0;
    bool caller_id_sent_ = false;

    bool script_started_ = false;
    size_t script_next_ = 0;
    double script_due_ = 0.0;

    std::string command_;
};

} // namespace modemsim
