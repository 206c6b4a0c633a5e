// The simulated Hayes-style modem. In command mode it takes AT command
// lines (ATD dials, ATA answers, ATH hangs up, ATO goes back online, E V
// Q S &D Z &F &V, +FCLASS, the identification commands and the rest as
// in modemsim(1)); an unknown command gives ERROR. A dial or an answer
// ends after --dial-delay with CONNECT <rate> (data mode) or BUSY, NO
// CARRIER, NO DIALTONE, NO ANSWER. In data mode the bytes go to the far
// end until the "+++" escape or a dropped DTR (on a pty: the other end
// closing it).
// While idle and on hook, it rings on a cadence (RingCadence) while the
// line is up (with --ring-when-dtr, while DTR is up), with caller-ID
// lines after the first RING; ATA, ATH and auto-answer (S0) end the
// ringing. The script runs beside all this.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/modemsim/escape_guard.h"
#include "tools/modemsim/link.h"
#include "tools/modemsim/modem_settings.h"
#include "tools/modemsim/parsers/at_command.h"
#include "tools/modemsim/parsers/options.h"
#include "tools/modemsim/parsers/result_codes.h"
#include "tools/modemsim/ring_cadence.h"

namespace modemsim {

class Modem {
public:
    Modem(const Options& options, Link& link);

    void line_up();
    void line_down();
    void received(const std::string& bytes, double now);
    // FF xx from DOSBox: bit 0 RTS, bit 1 DTR.
    void line_state(uint8_t state);

    // Runs whatever is due; returns the time of the next thing to do, or
    // nothing when only the other end can start something.
    std::optional<double> run_due(double now);
    bool hung_up() const { return hung_up_; }

private:
    enum class State { Command, Connecting, Online };

    bool ringing_allowed() const;
    void send_ring(double now);
    void send_caller_id();
    void command_byte(char c, double now);
    void execute(const std::string& line, double now);
    void send(const std::string& bytes);
    void result(Result r, const std::string& what);
    void info(const std::vector<std::string>& lines);
    void identify(const std::string& name, int number);
    std::string class_list() const;
    void start_connecting(Result outcome, bool dialing, double now);
    void go_online(double now);
    void end_call(const std::string& why);
    void escape_to_command();
    void dtr_dropped();
    void run_script(double now);

    const Options& options_;
    Link& link_;
    AtLimits limits_;
    ModemSettings settings_;
    bool up_ = false;
    bool dtr_ = false;
    bool cts_ = true;
    bool dsr_ = true;
    bool hung_up_ = false;

    State state_ = State::Command;
    bool call_up_ = false;       // a connection exists (in data or command mode)
    bool off_hook_ = false;      // ATH1
    Result connect_outcome_ = Result::Connect;
    bool dialing_ = false;       // connecting by ATD (not ATA)
    double connect_due_ = 0.0;
    EscapeGuard escape_;
    RingCadence cadence_;
    std::vector<Result> dial_results_;
    size_t dials_ = 0;

    bool incoming_call_ = false; // a RING came and no ATA or ATH since
    bool call_taken_ = false;    // ATA, ATH or auto-answer ended this caller's ringing

    bool script_started_ = false;
    size_t script_next_ = 0;
    double script_due_ = 0.0;
    std::string unmatched_;      // what the other end sent that no expect step took yet

    std::string command_;
    std::string echo_;           // echoed command characters not sent yet
    std::string last_command_;   // for A/
};

} // namespace modemsim
