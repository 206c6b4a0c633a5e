// The simulated PC: the shared PC board with a script on virtual time as
// its line side, the keyboard, the console, the clocks and the timeline.
#include "sim/machine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/services.h"

namespace sim {

namespace {

// Writes to the host's real stderr, not to the captured text, then aborts. Being noreturn, it lets
// uart() end without a return statement.
[[noreturn]] void fail(const char* what, unsigned value) {
    std::fprintf(stderr, "simulated PC: %s (0x%X)\n", what, value);
    std::abort();
}

} // namespace

// The value depends on the number alone, so it can be asked for without a machine.
hw_vector bios_vector(uint8_t number) {
    return model::VectorTable::bios_value(number);
}

// The board keeps a pointer to this object and the transmit callbacks keep references into
// transmitted_, so the machine must stay at one address; its copying is deleted for that.
Machine::Machine(const Config& config)
    : config_(config),
      board_(config.uarts, config.pic_mask, config.bios_com1, config.bios_com2) {
    for (size_t i = 0; i < board_.uart_count(); ++i) {
        // Creates the entry for this base. Nodes of a std::map do not move when others are added,
        // so the captured reference stays valid through the rest of the loop.
        std::vector<uint8_t>& sent = transmitted_[board_.slot(i).base];
        model::LineSide side;
        side.transmit = [&sent](uint8_t byte) { sent.push_back(byte); };
        board_.uart_at(i).set_line_side(side);
    }
    board_.set_watcher(this);
}

// Stamps the event with the current flag and virtual time and leaves the other fields to the
// caller. The reference is good only until the next record(), which may reallocate the timeline.
Event& Machine::record(EventKind kind) {
    Event e;
    e.kind = kind;
    e.interrupts_enabled = board_.interrupt_flag();
    e.time_us = now_us_;
    timeline_.push_back(std::move(e));
    return timeline_.back();
}

model::Uart8250& Machine::uart(uint16_t base) {
    if (model::Uart8250* u = board_.uart_for_base(base)) {
        return *u;
    }
    fail("no UART at this base", base);
}

// The result is the live list, not a copy: it grows as the UART sends and dies with the machine at
// the next reset().
const std::vector<uint8_t>& Machine::transmitted(uint16_t base) {
    (void)uart(base); // a base that does not exist fails here
    return transmitted_[base];
}

// --- what the board tells ------------------------------------------------------

void Machine::before_read(uint16_t port) {
    // The hook runs first so that a change it makes to a UART can show in this very read. The
    // event itself waits for after_read(), where the value is known.
    if (read_hook_) {
        read_hook_(port);
    }
}

void Machine::record_port(EventKind kind, uint16_t port, uint8_t value) {
    Event& e = record(kind);
    e.port = port;
    e.value = value;
}

void Machine::record_vector(EventKind kind, uint8_t number, hw_vector handler) {
    Event& e = record(kind);
    e.vector = number;
    e.handler = handler;
}

void Machine::after_read(uint16_t port, uint8_t value) {
    record_port(EventKind::PortRead, port, value);
}

void Machine::before_write(uint16_t port, uint8_t value) {
    // Recorded ahead of the write, so whatever the write sets off comes later on the timeline.
    record_port(EventKind::PortWrite, port, value);
}

void Machine::after_write(uint16_t port, uint8_t value) {
    if (write_hook_) {
        write_hook_(port, value);
    }
}

void Machine::interrupt_flag_changing(bool on) {
    record(on ? EventKind::InterruptsOn : EventKind::InterruptsOff);
}

void Machine::vector_set(uint8_t number, hw_vector handler) {
    record_vector(EventKind::VectorSet, number, handler);
}

void Machine::interrupt_taken(uint8_t number, hw_vector handler) {
    record_vector(EventKind::InterruptTaken, number, handler);
}

// --- the script ------------------------------------------------------------

void Machine::schedule(int64_t at_us, Scheduled what) {
    // A time already past is accepted; the entry is then due at the next delivery.
    script_.emplace(at_us, std::move(what));
}

void Machine::apply(const Scheduled& what) {
    if (what.kind == Scheduled::Kind::Byte) {
        uart(what.base).receive(what.byte);
    } else {
        typed_.insert(typed_.end(), what.codes.begin(), what.codes.end());
    }
}

// Applies the first thing the script has due now.
bool Machine::deliver_one() {
    // The map is sorted by time, so the first entry is the earliest. With bytes due at 2000000,
    // 2000520 and 2001040 us, a clock at 2001000 allows two deliveries and the third call returns
    // false.
    auto first = script_.begin();
    if (first == script_.end() || first->first > now_us_) {
        return false;
    }
    // The entry leaves the script before it is applied, so it cannot be delivered a second time.
    Scheduled what = std::move(first->second);
    script_.erase(first);
    apply(what);
    return true;
}

void Machine::receive_now(const std::string& bytes, uint16_t base) {
    model::Uart8250& u = uart(base);
    for (char c : bytes) {
        u.receive(static_cast<uint8_t>(c));
        board_.settle();
    }
}

void Machine::request_break_at(int64_t at_us) {
    // The earliest request wins: after one for 5 s, another for 8 s changes nothing. The initial
    // maximum means no break.
    break_at_us_ = std::min(break_at_us_, at_us);
}

bool Machine::break_requested() const {
    return now_us_ >= break_at_us_;
}

void Machine::key_now(std::vector<uint8_t> codes) {
    typed_.insert(typed_.end(), codes.begin(), codes.end());
}

// --- console and keyboard ----------------------------------------------------

void Machine::console_write(int16_t handle, const char* data, uint16_t length) {
    std::string text(data, length);
    // Every handle other than CONSOLE_STDERR counts as standard output.
    bool to_stderr = handle == CONSOLE_STDERR;
    (to_stderr ? stderr_ : stdout_) += text;
    Event& e = record(to_stderr ? EventKind::Stderr : EventKind::Stdout);
    // The event must be complete before settle() below, which can record further events and so
    // invalidate the reference.
    e.text = std::move(text);
    if (config_.console_write_us > 0) {
        // As through DOS and the BIOS: the write takes time, and whatever
        // arrives meanwhile is served (the interrupt flag permitting).
        now_us_ += config_.console_write_us;
        board_.settle();
    }
}

bool Machine::key_waiting() {
    // Settling first lets keys that are due reach the queue. The clock is not advanced here, so a
    // loop waiting for a scheduled key must also read a clock.
    board_.settle();
    return !typed_.empty();
}

uint8_t Machine::key_read() {
    board_.settle();
    // An empty queue gives 0 at once instead of waiting, and the read is still recorded. Since 0
    // is also the first code of a two-code key, callers should check key_waiting() first.
    uint8_t code = 0;
    if (!typed_.empty()) {
        code = typed_.front();
        typed_.pop_front();
    }
    Event& e = record(EventKind::KeyRead);
    e.value = code;
    return code;
}

// --- clocks ------------------------------------------------------------------

int32_t Machine::ticks_at_now() const {
    // The timer's rate in lowest terms, split so that the product cannot
    // overflow.
    constexpr int64_t PER = TIMER_PERIOD_TICKS, IN_US = TIMER_PERIOD_SECONDS * 1000000LL;
    // Each whole period adds exactly PER ticks, so rounding does not build up over time; only the
    // rest is divided, rounding down.
    int64_t whole = now_us_ / IN_US, rest = now_us_ % IN_US;
    return static_cast<int32_t>(config_.ticks_start + whole * PER + rest * PER / IN_US);
}

int32_t Machine::calendar_at_now() const {
    // The offset moves the second boundaries: with start_offset_us at 900000, the calendar goes
    // from 45000 to 45001 when now_us_ reaches 100000.
    return static_cast<int32_t>(config_.calendar_start +
                                (config_.start_offset_us + now_us_) / 1000000);
}

void Machine::advance_clock() {
    // Time moves before settling, so events that fall within this step are handled before the
    // caller computes its reading. With the default step, the first reading after a reset is taken
    // at 1000 us.
    now_us_ += config_.clock_step_us;
    board_.settle();
}

int32_t Machine::read_ticks() {
    advance_clock();
    int32_t t = ticks_at_now();
    tick_readings_.push_back(t);
    return t;
}

int32_t Machine::read_calendar() {
    advance_clock();
    int32_t c = calendar_at_now();
    calendar_readings_.push_back(c);
    return c;
}

// --- the machine now -----------------------------------------------------------

namespace {
// A static inside a function is made at first use, so it does not depend on the order in which
// files initialize their globals.
std::unique_ptr<Machine>& current() {
    static std::unique_ptr<Machine> m;
    return m;
}
} // namespace

Machine& machine() {
    if (!current()) {
        current() = std::make_unique<Machine>(Config{});
    }
    return *current();
}

} // namespace sim

board::PcBoard& board::current() {
    return sim::machine().board();
}

namespace sim {

void reset(const Config& config) {
    current().reset(); // the old UARTs and their listeners go first
    current() = std::make_unique<Machine>(config);
    // The allocation limit is kept outside the machine, so a new Machine alone would not lift it.
    heap_fail_after(-1);
}

} // namespace sim
