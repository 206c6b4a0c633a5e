/*
 * Plays the modem between the line and an imagined far end. Incoming bytes are taken one at a
 * time, and state_ decides whether each is a command character, data, or a key that breaks off a
 * dial or an answer. A dial or an answer is only noted when its command runs; run_due() settles it
 * later, along with the script and the rings, so it has to be called after every event and again
 * at the time it returned. Echo, results, rings and script bytes leave through send(), which keeps
 * them in order. call_up_ outlives data mode, so that ATO can return to a call.
 */
#include "tools/modemsim/modem.h"

#include <time.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "tools/modemsim/event_log.h"
#include "tools/modemsim/parsers/at_command.h"
#include "tools/modemsim/parsers/text_escapes.h"

namespace modemsim {

namespace {

const size_t COMMAND_MAX = 256;
const size_t UNMATCHED_MAX = 65536; // what an expect step can look back on

// Only the parser sees this form; the raw line is kept for the log and for A/. "at d 12" becomes
// "ATD12".
std::string upper_without_blanks(const std::string& raw) {
    std::string line;
    for (char c : raw) {
        if (c != ' ') {
            line += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return line;
}

} // namespace

// The dial results are copied because a script step may replace them, while the options stay as
// they were given.
Modem::Modem(const Options& options, Link& link)
    : options_(options), link_(link), limits_{options.fax ? std::vector<int>{0, 1} : std::vector<int>{0}},
      settings_(0, options.echo), cadence_(options.first_ring, options.ring_every, options.caller_id),
      dial_results_(options.dial_results) {}

bool Modem::ringing_allowed() const {
    if (!options_.ring || !up_ || call_taken_) {
        return false;
    }
    // A line that is in use (dialing, answering, a call, off hook) cannot ring.
    if (state_ != State::Command || call_up_ || off_hook_) {
        return false;
    }
    // A limit of 0 means that the ringing goes on without end.
    if (options_.rings > 0 && cadence_.rings_in_all() >= options_.rings) {
        return false;
    }
    // A pty carries no DTR, so there --ring-when-dtr holds nothing back.
    return !options_.ring_when_dtr || !link_.has_line_state() || dtr_;
}

void Modem::line_up() {
    up_ = true;
    call_taken_ = false; // whoever opens the line may be called again
    if (link_.has_line_state()) {
        // CTS and DSR on, as a modem that is switched on gives them.
        link_.send_line_state(cts_, dsr_);
    }
}

// With &D0 a call survives this and is still up when the line comes back.
void Modem::line_down() {
    up_ = false;
    dtr_ = false;
    // The other end closed the pty: as a cable's DTR going down.
    dtr_dropped();
    incoming_call_ = false;
    command_.clear();
}

void Modem::line_state(uint8_t state) {
    bool dtr = (state & 0x02) != 0;
    bool rts = (state & 0x01) != 0;
    log_event(std::string("line DTR=") + (dtr ? "1" : "0") + " RTS=" + (rts ? "1" : "0"));
    // Only a change of DTR counts. State 3 followed by 1 is a drop; 1 followed by 1 changes
    // nothing, even if RTS moved in between.
    bool was = dtr_;
    dtr_ = dtr;
    if (dtr && !was) {
        call_taken_ = false;
    } else if (!dtr && was) {
        dtr_dropped();
    }
}

void Modem::dtr_dropped() {
    // With no call and no dial or answer under way there is nothing to drop, so &D3 does not reset
    // an idle modem either.
    if (!call_up_ && state_ != State::Connecting) {
        return;
    }
    switch (settings_.dtr_mode()) {
    case 0:
        log_event("DTR dropped: ignored (&D0)");
        break;
    // Only data mode reacts here: a dial or an answer in progress runs on, and a call already in
    // command mode stays up.
    case 1:
        if (state_ == State::Online) {
            log_event("DTR dropped: command mode (&D1)");
            escape_to_command();
        }
        break;
    // Every other mode hangs up, without a result to the other end; mode 3 also puts back the
    // start-up settings.
    default:
        end_call("DTR dropped");
        if (settings_.dtr_mode() == 3) {
            settings_ = ModemSettings(0, options_.echo);
        }
        break;
    }
}

void Modem::result(Result r, const std::string& what) {
    log_event(what + " -> " + result_words(r, options_.connect_rate));
    send(settings_.result_bytes(r, options_.connect_rate));
}

// Lines are parted by the current end-of-line and line-feed characters. Verbose: CRLF a CRLF b
// CRLF; terse: the same without the first CRLF.
void Modem::info(const std::vector<std::string>& lines) {
    std::string crlf{settings_.end_of_line(), settings_.line_feed()};
    std::string text;
    for (const std::string& line : lines) {
        text += (text.empty() ? "" : crlf) + line;
    }
    send(settings_.verbose() ? crlf + text + crlf : text + crlf);
}

void Modem::send_ring(double now) {
    cadence_.rang();
    int rings = cadence_.rings_in_spell();
    incoming_call_ = true;
    // An S register holds one byte, so the count stops at 255 instead of wrapping round to 0.
    settings_.set_s(SRegister::RingCount, static_cast<uint8_t>(std::min(rings, 255)));
    send(settings_.result_bytes(Result::Ring, 0));
    int auto_answer = settings_.auto_answer_rings();
    // With S0=2 a count of 1 leaves the call ringing and a count of 2 answers it; 0 turns
    // auto-answer off. Clearing incoming_call_ here also tells run_script() that no caller ID
    // should follow.
    if (auto_answer > 0 && rings >= auto_answer && state_ == State::Command && !call_up_) {
        log_event("auto-answer after " + std::to_string(rings) + " rings (S0)");
        incoming_call_ = false;
        call_taken_ = true;
        start_connecting(Result::Connect, false, now);
    }
}

// Date and time are local, as MMDD and HHMM: 5 March, 14:07 gives 0305 and 1407. The cadence must
// be told afterwards, so that it can move on to the next RING.
void Modem::send_caller_id() {
    time_t t = time(nullptr);
    tm local{};
    localtime_r(&t, &local);
    char date[16], clock[16];
    std::snprintf(date, sizeof date, "%02d%02d", local.tm_mon + 1, local.tm_mday);
    std::snprintf(clock, sizeof clock, "%02d%02d", local.tm_hour, local.tm_min);
    send(std::string("\r\nDATE = ") + date + "\r\nTIME = " + clock + "\r\nNMBR = " +
               options_.caller_number + "\r\nNAME = " + options_.caller_name + "\r\n");
    cadence_.caller_id_sent();
}

// Nothing is sent yet. The outcome waits for run_due(), and a byte received before then cancels it
// with NO CARRIER.
void Modem::start_connecting(Result outcome, bool dialing, double now) {
    state_ = State::Connecting;
    connect_outcome_ = outcome;
    dialing_ = dialing;
    connect_due_ = now + options_.dial_delay;
}

// Callers send CONNECT before this, so that the guard time is counted from the moment data mode
// begins.
void Modem::go_online(double now) {
    state_ = State::Online;
    call_up_ = true;
    escape_.start(now);
}

// Sends nothing itself, as the answer depends on the cause: ATH goes on to OK, a remote hangup to
// NO CARRIER, and a dropped DTR stays silent.
void Modem::end_call(const std::string& why) {
    log_event("on hook: " + why);
    call_up_ = false;
    state_ = State::Command;
    command_.clear();
}

// call_up_ is left alone: the call goes on, for ATO to resume or ATH to end.
void Modem::escape_to_command() {
    state_ = State::Command;
    command_.clear();
    result(Result::Ok, "escape");
}

void Modem::received(const std::string& bytes, double now) {
    // Expect steps search everything that came in, whatever the state, so this is done before the
    // bytes are sorted. Past the limit the oldest bytes go first.
    unmatched_ += bytes;
    if (unmatched_.size() > UNMATCHED_MAX) {
        unmatched_.erase(0, unmatched_.size() - UNMATCHED_MAX);
    }
    std::string data; // for the far end, sent on in one piece
    auto pass_data = [&] {
        if (!data.empty() && options_.remote_echo) {
            send(data);
        }
        data.clear();
    };
    // The state can change within one block: in "ATO\rhi" during a call, the CR goes online and
    // "hi" is already data.
    for (char c : bytes) {
        if (state_ == State::Online) {
            // An escape whose guard time ran out before this byte came.
            if (auto due = escape_.due(settings_.guard_seconds()); due && *due <= now) {
                // Data that came before the escape has to be echoed before its OK. The byte at
                // hand then belongs to command mode.
                pass_data();
                escape_to_command();
                command_byte(c, now);
                continue;
            }
            escape_.byte(c, settings_.escape_char(), settings_.guard_seconds(), now);
            // The escape characters are data too: the far end gets them even when they turn out to
            // be an escape.
            data += c;
        } else if (state_ == State::Connecting) {
            // Any key ends a dial or an answer; the key itself is dropped.
            state_ = State::Command;
            result(Result::NoCarrier, dialing_ ? "key during the dial" : "key during the answer");
        } else {
            command_byte(c, now);
        }
    }
    pass_data();
    // Sends echo that no answer has taken along, such as that of a half-typed command.
    send({});
}

void Modem::send(const std::string& bytes) {
    // Echoed command characters go first, in one piece with what follows.
    std::string all = echo_ + bytes;
    echo_.clear();
    link_.send(all);
}

void Modem::command_byte(char c, double now) {
    // Echo is decided before the line runs, so the CR that ends ATE0 is still echoed.
    if (settings_.echo()) {
        echo_ += c;
    }
    if (c == settings_.end_of_line()) {
        // The line is taken out first, so that command_ is empty and ready for the next one
        // whatever the command does.
        std::string line = command_;
        command_.clear();
        execute(line, now);
    } else if (c == settings_.backspace()) {
        if (!command_.empty()) {
            command_.pop_back();
        }
    } else if (c != settings_.line_feed() && command_.size() < COMMAND_MAX) {
        // Characters beyond COMMAND_MAX are echoed but dropped, and the shortened line still runs
        // at the CR.
        command_ += c;
        if (command_ == "A/" || command_ == "a/") {
            // A/ repeats the last command line at once, without a CR.
            command_.clear();
            // Before any AT line this is empty, and execute() ignores it without an answer.
            execute(last_command_, now);
        }
    }
}

void Modem::execute(const std::string& raw, double now) {
    std::string line = upper_without_blanks(raw);
    if (line.rfind("AT", 0) != 0) {
        return; // not a command: a modem ignores it
    }
    // Kept before parsing, so A/ also repeats a line that gave ERROR.
    last_command_ = raw;
    std::string what = "command " + printable(raw);
    std::vector<AtCommand> commands;
    // The whole line is parsed before anything runs: one mistake gives ERROR and leaves every
    // setting as it was.
    if (!parse_at_commands(line.substr(2), limits_, commands)) {
        result(Result::Error, what);
        return;
    }
    // Commands run from left to right with a single OK at the end. A, D and O return early, so
    // whatever follows them on the line is dropped and they bring their own result.
    for (const AtCommand& c : commands) {
        if (auto choice = ModemSettings::choice_named(c.name)) {
            settings_.set_choice(*choice, c.number);
        } else if (c.name == "A") {
            log_event(what + " -> answering");
            if (incoming_call_) {
                incoming_call_ = false;
                call_taken_ = true;
                start_connecting(Result::Connect, false, now);
            } else {
                start_connecting(Result::NoCarrier, false, now); // no caller: no carrier comes
            }
            return;
        } else if (c.name == "D") {
            if (call_up_) {
                result(Result::Error, what);
                return;
            }
            // Each dial takes the next result and the last one repeats: with BUSY, CONNECT the
            // first dial is busy and all later ones connect. The list needs at least one entry.
            Result outcome = dial_results_[std::min(dials_, dial_results_.size() - 1)];
            ++dials_;
            log_event(what + " -> dialing " + printable(c.dial));
            start_connecting(outcome, true, now);
            return;
        } else if (c.name == "O") {
            if (!call_up_) {
                result(Result::NoCarrier, what);
            } else {
                result(Result::Connect, what);
                go_online(now);
            }
            return;
        } else if (c.name == "H") {
            // H1 keeps the line off hook, which stops the ringing, until H0 or Z. Both forms end a
            // call.
            off_hook_ = c.number == 1;
            if (call_up_) {
                end_call("ATH");
            }
            if (incoming_call_) {
                incoming_call_ = false;
                // Keeps the cadence from ringing for this caller again, until the line or DTR
                // comes up anew.
                call_taken_ = true;
                log_event("ATH: the caller is hung up on");
            }
        } else if (c.name == "S") {
            if (c.op == AtCommand::Set) {
                settings_.set_s_number(c.number, static_cast<uint8_t>(c.value));
            } else if (c.op == AtCommand::Query) {
                char value[8];
                std::snprintf(value, sizeof value, "%03d", settings_.s_number(c.number));
                info({value});
            }
        } else if (c.name == "Z") {
            if (call_up_) {
                end_call("ATZ");
            }
            off_hook_ = false;
            settings_ = ModemSettings(0, options_.echo);
        } else if (c.name == "&F") {
            // Unlike Z, this leaves a call and the hook as they are.
            settings_ = ModemSettings(c.number, options_.echo);
        } else if (c.name == "T" || c.name == "P") {
            settings_.tone_dial = c.name == "T";
        } else if (c.name == "&V") {
            info({"ACTIVE PROFILE:", settings_.profile_line(), settings_.s_register_line()});
        } else if (c.name == "+FCLASS") {
            if (c.op == AtCommand::Set) {
                settings_.service_class = c.value;
            } else {
                // A query gives the class in use, a test the list of those offered, "0,1" with
                // fax.
                info({c.op == AtCommand::Query ? std::to_string(settings_.service_class) : class_list()});
            }
        } else if (c.name == "&W") {
            // Accepted; nothing is stored: Z puts back the start-up settings.
        } else if (c.op != AtCommand::Test) {
            identify(c.name, c.number); // I, +GMI, +GMM, +GMR, +GCAP
        }
    }
    result(Result::Ok, what);
}

std::string Modem::class_list() const {
    std::string list;
    for (int c : limits_.classes) {
        list += (list.empty() ? "" : ",") + std::to_string(c);
    }
    return list;
}

void Modem::identify(const std::string& name, int number) {
    const std::string version = MODEMSIM_VERSION;
    const struct {
        const char* name;
        int number;
        std::string text; // empty: OK alone
    } IDENTITY[] = {
        {"I", 0, "modemsim " + version},   // product and version
        {"I", 1, "000"},                   // ROM checksum: there is no ROM
        {"I", 2, ""},                      // ROM test: OK
        {"I", 3, version},                 // firmware revision
        {"I", 4, "TOLLSPOT"},              // maker
        {"I", 5, "modemsim"},              // model
        {"I", 6, class_list()},            // service classes
        {"I", 7, std::to_string(options_.connect_rate)}, // the rate it connects at
        {"+GMI", 0, "TOLLSPOT"},
        {"+GMM", 0, "modemsim"},
        {"+GMR", 0, version},
        {"+GCAP", 0, "+GCAP: +FCLASS"},
    };
    // No match, or an empty text, prints nothing, and the caller's OK is the whole answer.
    for (const auto& id : IDENTITY) {
        if (name == id.name && number == id.number && !id.text.empty()) {
            info({id.text});
        }
    }
}

// Runs steps until one has to wait. A step still waited for stays at script_next_ and is tried
// again at the next call.
void Modem::run_script(double now) {
    // The script starts with the line (with --ring-when-dtr: with DTR,
    // since bytes sent before the program opened the port are lost).
    bool script_ready = up_ && (!options_.ring_when_dtr || !link_.has_line_state() || dtr_);
    if (!script_started_ && script_ready && !options_.script.empty()) {
        script_started_ = true;
        script_due_ = now;
    }
    while (script_started_ && script_next_ < options_.script.size() && script_due_ <= now && !hung_up_) {
        const Step& step = options_.script[script_next_];
        if (step.kind == Step::Online && state_ != State::Online) {
            break;
        }
        if (step.kind == Step::Expect) {
            size_t at = unmatched_.find(step.bytes);
            if (at == std::string::npos) {
                break;
            }
            // Everything up to the end of the match is used up, so the next expect sees only what
            // came later: after "ATZ" matched in "ATZ\rATD1", "\rATD1" is left.
            unmatched_.erase(0, at + step.bytes.size());
            log_event("expected " + printable(step.bytes) + ": came");
        }
        ++script_next_;
        switch (step.kind) {
        case Step::Wait:
            // Counted from now: a wait of 500 at 10.0 sets 10.5, which ends the loop until then.
            script_due_ = now + static_cast<double>(step.wait_ms) / 1000.0;
            break;
        case Step::Send:
            send(step.bytes);
            break;
        case Step::Ring: {
            // Read before send_ring() sets incoming_call_, or no RING would look like the first.
            bool first = !incoming_call_;
            send_ring(now);
            // A scripted call has no cadence: its caller ID follows its first RING.
            if (options_.caller_id && first && incoming_call_) {
                send_caller_id();
            }
            break;
        }
        case Step::Cts:
        case Step::Dsr:
            (step.kind == Step::Cts ? cts_ : dsr_) = step.on;
            if (link_.has_line_state()) {
                link_.send_line_state(cts_, dsr_);
            } else {
                log_event("no modem lines on a pty: ignored");
            }
            break;
        case Step::DialResult:
            dial_results_ = step.results;
            // Starts the new list at its first result, however many dials came before.
            dials_ = 0;
            break;
        case Step::Online:
        case Step::Expect:
            break; // waited for above
        case Step::RemoteHangup:
            if (call_up_) {
                end_call("the far end hung up");
                result(Result::NoCarrier, "remote hangup");
            } else {
                log_event("remote-hangup: no call to end");
            }
            break;
        case Step::Hangup:
            link_.hang_up();
            hung_up_ = true;
            break;
        }
    }
}

// The order matters: a finished dial goes online before the script runs, so an online step can
// pass in the same call, and the ringing comes last because the steps above can change whether it
// is allowed.
std::optional<double> Modem::run_due(double now) {
    std::optional<double> next;
    auto consider = [&next](double t) { next = next ? std::min(*next, t) : t; };

    if (state_ == State::Connecting && connect_due_ <= now) {
        state_ = State::Command;
        const char* what = dialing_ ? "dial" : "answer";
        if (connect_outcome_ == Result::Connect) {
            result(Result::Connect, what);
            go_online(now);
        } else {
            result(connect_outcome_, what);
        }
    }
    if (state_ == State::Online) {
        // Covers the escape followed by silence; received() handles the one followed by another
        // byte.
        if (auto due = escape_.due(settings_.guard_seconds()); due && *due <= now) {
            escape_to_command();
        }
    }
    run_script(now);
    if (hung_up_) {
        return std::nullopt;
    }
    // Only a wait step has a time to report. A script held up by online or expect moves on when
    // something else causes a call.
    if (script_started_ && script_next_ < options_.script.size() && script_due_ > now) {
        consider(script_due_);
    }
    if (state_ == State::Online) {
        if (auto due = escape_.due(settings_.guard_seconds())) {
            consider(*due);
        }
    }

    // The cadence follows whatever changed the line since the last look.
    cadence_.allow(ringing_allowed(), now);
    if (cadence_.due_by(now) == RingCadence::Due::CallerId) {
        send_caller_id();
    }
    if (cadence_.due_by(now) == RingCadence::Due::Ring) {
        send_ring(now);
        cadence_.allow(ringing_allowed(), now); // S0 may have answered, --rings may be reached
    }
    if (auto due = cadence_.next()) {
        consider(*due);
    }
    if (state_ == State::Connecting) {
        consider(connect_due_); // a dial, an answer, or an auto-answer just begun
    }
    return next;
}

} // namespace modemsim
