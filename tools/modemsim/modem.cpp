#include "modem.h"

#include <time.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "event_log.h"
#include "text_escapes.h"

namespace modemsim {

namespace {

const char RING_TEXT[] = "\r\nRING\r\n";
const char OK_TEXT[] = "\r\nOK\r\n";
const size_t COMMAND_MAX = 256;

} // namespace

Modem::Modem(const Options& options, Link& link) : options_(options), link_(link), echo_(options.echo) {}

bool Modem::ringing_allowed() const {
    if (!options_.ring || !up_) {
        return false;
    }
    if (options_.rings > 0 && rings_total_ >= options_.rings) {
        return false;
    }
    return !options_.ring_when_dtr || !link_.has_line_state() || dtr_;
}

void Modem::update_ringing(double now) {
    bool allowed = ringing_allowed();
    if (allowed && !ringing_since_) {
        ringing_since_ = now;
        rings_in_spell_ = 0;
        caller_id_sent_ = false;
    } else if (!allowed && ringing_since_) {
        ringing_since_.reset();
    }
}

void Modem::line_up(double now) {
    up_ = true;
    if (link_.has_line_state()) {
        // CTS and DSR on, as a modem that is switched on gives them.
        link_.send_line_state(cts_, dsr_);
    }
    update_ringing(now);
}

void Modem::line_down(double now) {
    up_ = false;
    dtr_ = false;
    update_ringing(now);
}

void Modem::line_state(uint8_t state, double now) {
    bool dtr = (state & 0x02) != 0;
    bool rts = (state & 0x01) != 0;
    log_event(std::string("line DTR=") + (dtr ? "1" : "0") + " RTS=" + (rts ? "1" : "0"));
    dtr_ = dtr;
    update_ringing(now);
}

void Modem::send_ring() {
    link_.send(RING_TEXT);
    ++rings_in_spell_;
    ++rings_total_;
}

void Modem::send_caller_id() {
    time_t t = time(nullptr);
    tm local{};
    localtime_r(&t, &local);
    char date[16], clock[16];
    std::snprintf(date, sizeof date, "%02d%02d", local.tm_mon + 1, local.tm_mday);
    std::snprintf(clock, sizeof clock, "%02d%02d", local.tm_hour, local.tm_min);
    link_.send(std::string("\r\nDATE = ") + date + "\r\nTIME = " + clock + "\r\nNMBR = " +
               options_.caller_number + "\r\nNAME = " + options_.caller_name + "\r\n");
    caller_id_sent_ = true;
}

void Modem::received(const std::string& bytes, double now) {
    (void)now;
    for (char c : bytes) {
        if (echo_) {
            link_.send(std::string(1, c));
        }
        if (c == '\r') {
            std::string command = command_;
            command_.clear();
            answer(command);
        } else if (c != '\n' && command_.size() < COMMAND_MAX) {
            command_ += c;
        }
    }
}

void Modem::answer(const std::string& raw) {
    std::string command;
    for (char c : raw) {
        if (c != ' ') {
            command += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    if (command.rfind("AT", 0) != 0) {
        return; // not a command: a modem ignores it
    }
    // Echo follows E0/E1; Z puts back the start-up setting.
    for (size_t i = 2; i < command.size(); ++i) {
        if (command[i] == 'Z') {
            echo_ = options_.echo;
        } else if (command[i] == 'E') {
            echo_ = i + 1 < command.size() && command[i + 1] == '1';
        }
    }
    log_event("command " + printable(raw) + " -> OK");
    link_.send(OK_TEXT);
}

std::optional<double> Modem::run_due(double now) {
    std::optional<double> next;
    auto consider = [&next](double t) { next = next ? std::min(*next, t) : t; };

    // The script starts with the line (with --ring-when-dtr: with DTR,
    // since bytes sent before the program opened the port are lost).
    bool script_ready = up_ && (!options_.ring_when_dtr || !link_.has_line_state() || dtr_);
    if (!script_started_ && script_ready && !options_.script.empty()) {
        script_started_ = true;
        script_due_ = now;
    }
    while (script_started_ && script_next_ < options_.script.size() && script_due_ <= now && !hung_up_) {
        const Step& step = options_.script[script_next_++];
        switch (step.kind) {
        case Step::Wait:
            script_due_ = now + static_cast<double>(step.wait_ms) / 1000.0;
            break;
        case Step::Send:
            link_.send(step.bytes);
            break;
        case Step::Ring:
            send_ring();
            break;
        case Step::Cts:
        case Step::Dsr:
            (step.kind == Step::Cts ? cts_ : dsr_) = step.on;
            if (link_.has_line_state()) {
                link_.send_line_state(cts_, dsr_);
            } else {
                log_event("no modem lines on a pty: ignored");
            }
            break;
        case Step::Hangup:
            link_.hang_up();
            hung_up_ = true;
            break;
        }
    }
    if (hung_up_) {
        return std::nullopt;
    }
    if (script_started_ && script_next_ < options_.script.size()) {
        consider(script_due_);
    }

    update_ringing(now);
    if (ringing_since_) {
        double start = *ringing_since_ + options_.first_ring;
        double ring_due = start + options_.ring_every * rings_in_spell_;
        double cid_due = start + std::min(2.0, options_.ring_every / 2);
        if (options_.caller_id && rings_in_spell_ == 1 && !caller_id_sent_ && cid_due <= now) {
            send_caller_id();
        }
        if (ring_due <= now) {
            send_ring();
            ring_due = start + options_.ring_every * rings_in_spell_;
        }
        update_ringing(now);
        if (ringing_since_) {
            consider(ring_due);
            if (options_.caller_id && rings_in_spell_ == 1 && !caller_id_sent_) {
                consider(cid_due);
            }
        }
    }
    return next;
}

} // namespace modemsim
