// The simulated PC's hardware: port decode, the wiring to the 8259 and
// vector table models, the interrupt flag, the BIOS table, and the script
// on virtual time.
#include "sim/machine.h"

#include <cstdio>
#include <cstdlib>

#include "platform/services.h"

namespace sim {

namespace {

constexpr uint16_t PIC_BASE = 0x20; // command port, then the mask register

[[noreturn]] void fail(const char* what, unsigned value) {
    std::fprintf(stderr, "simulated PC: %s (0x%X)\n", what, value);
    std::abort();
}

} // namespace

hw_vector bios_vector(uint8_t number) {
    return model::VectorTable::bios_value(number);
}

Machine::Machine(const Config& config) : config_(config), pic_(config.pic_mask) {
    bios_com_[0] = config.bios_com1;
    bios_com_[1] = config.bios_com2;
    slots_.reserve(config.uarts.size());
    for (const UartSlot& s : config.uarts) {
        if (s.irq > 7) {
            fail("a UART on a line the master 8259 does not have", s.irq);
        }
        slots_.push_back(Slot{s.base, s.irq, std::make_unique<model::Uart8250>()});
        uint8_t irq = s.irq;
        slots_.back().uart->set_irq_listener([this, irq](bool) { irq_changed(irq); });
    }
}

Event& Machine::record(EventKind kind) {
    Event e;
    e.kind = kind;
    e.interrupts_enabled = interrupt_flag_;
    e.time_us = now_us_;
    timeline_.push_back(std::move(e));
    return timeline_.back();
}

Machine::Slot* Machine::slot_at(uint16_t port) {
    for (Slot& s : slots_) {
        if (port >= s.base && port < s.base + 8) {
            return &s;
        }
    }
    return nullptr;
}

model::Uart8250& Machine::uart(uint16_t base) {
    for (Slot& s : slots_) {
        if (s.base == base) {
            return *s.uart;
        }
    }
    fail("no UART at this base", base);
}

// --- ports -----------------------------------------------------------------

uint8_t Machine::port_read(uint16_t port) {
    settle();
    if (read_hook_) {
        read_hook_(port);
    }
    uint8_t value = 0xFF; // nothing answers: the bus floats high
    if (Slot* s = slot_at(port)) {
        value = s->uart->read(static_cast<uint8_t>(port - s->base));
    } else if (port == PIC_BASE || port == PIC_BASE + 1) {
        value = pic_.read(static_cast<uint8_t>(port - PIC_BASE));
    }
    Event& e = record(EventKind::PortRead);
    e.port = port;
    e.value = value;
    return value;
}

void Machine::port_write(uint16_t port, uint8_t value) {
    // Recorded first, so that what the write sets off comes after it.
    Event& e = record(EventKind::PortWrite);
    e.port = port;
    e.value = value;
    if (Slot* s = slot_at(port)) {
        s->uart->write(static_cast<uint8_t>(port - s->base), value);
    } else if (port == PIC_BASE || port == PIC_BASE + 1) {
        pic_.write(static_cast<uint8_t>(port - PIC_BASE), value);
    }
    if (write_hook_) {
        write_hook_(port, value);
    }
    settle();
}

// --- the processor ---------------------------------------------------------

void Machine::interrupts_off() {
    record(EventKind::InterruptsOff);
    interrupt_flag_ = false;
}

void Machine::interrupts_on() {
    record(EventKind::InterruptsOn);
    interrupt_flag_ = true;
    // Inside a handler this changes nothing until its return, as an STI
    // just before IRET: settle() is already running further up.
    settle();
}

hw_vector Machine::get_vector(uint8_t number) const {
    return vectors_.get(number);
}

void Machine::set_vector(uint8_t number, hw_vector handler) {
    Event& e = record(EventKind::VectorSet);
    e.vector = number;
    e.handler = handler;
    vectors_.set(number, handler);
}

hw_vector Machine::vector_of(isr_routine routine) {
    return vectors_.vector_of(routine);
}

uint16_t Machine::bios_word(int com) const {
    return (com == 1 || com == 2) ? bios_com_[com - 1] : 0;
}

void Machine::set_bios_word(int com, uint16_t base) {
    if (com != 1 && com != 2) {
        fail("the BIOS table has COM1 and COM2 only", static_cast<unsigned>(com));
    }
    bios_com_[com - 1] = base;
}

// --- the interrupt controller ------------------------------------------------

// A line is up while any UART on it (or pulse_irq) holds it up.
void Machine::irq_changed(uint8_t irq) {
    bool level = pulsing_ & (1u << irq);
    for (const Slot& s : slots_) {
        if (s.irq == irq && s.uart->irq_output()) {
            level = true;
        }
    }
    uint8_t before = pic_.requests();
    pic_.set_line(irq, level);
    if (pic_.requests() & ~before) {
        settle(); // a new request
    }
}

void Machine::pulse_irq(uint8_t irq) {
    if (irq > 7) {
        fail("no such line on the master 8259", irq);
    }
    uint8_t bit = static_cast<uint8_t>(1u << irq);
    pulsing_ |= bit;
    irq_changed(irq);
    pulsing_ &= static_cast<uint8_t>(~bit);
    irq_changed(irq);
}

int Machine::deliverable_irq() const {
    return interrupt_flag_ ? pic_.deliverable() : -1;
}

void Machine::take_interrupt(int irq) {
    pic_.acknowledge(irq);
    uint8_t number = static_cast<uint8_t>(8 + irq);
    hw_vector handler = vectors_.get(number);
    Event& e = record(EventKind::InterruptTaken);
    e.vector = number;
    e.handler = handler;

    isr_routine routine = vectors_.routine_of(handler);
    if (routine == nullptr) {
        // The BIOS default handler: it sends the end of interrupt and
        // returns. It does not touch the UART, so its line stays up.
        pic_.write(0, model::Pic8259::NON_SPECIFIC_EOI);
        return;
    }
    interrupt_flag_ = false; // the processor clears IF on entry
    routine();
    interrupt_flag_ = true;  // IRET gives back the flags of the interrupted code
}

// --- the script ------------------------------------------------------------

void Machine::schedule(int64_t at_us, Scheduled what) {
    script_.emplace(at_us, std::move(what));
}

void Machine::apply(const Scheduled& what) {
    if (what.kind == Scheduled::Kind::Byte) {
        uart(what.base).receive(what.byte);
    } else {
        typed_.insert(typed_.end(), what.codes.begin(), what.codes.end());
    }
}

void Machine::settle() {
    if (settling_) {
        return;
    }
    settling_ = true;
    for (;;) {
        int irq = deliverable_irq();
        if (irq >= 0) {
            take_interrupt(irq);
            continue;
        }
        auto first = script_.begin();
        if (first != script_.end() && first->first <= now_us_) {
            Scheduled what = std::move(first->second);
            script_.erase(first);
            apply(what);
            continue;
        }
        break;
    }
    settling_ = false;
}

void Machine::receive_now(const std::string& bytes, uint16_t base) {
    model::Uart8250& u = uart(base);
    for (char c : bytes) {
        u.receive(static_cast<uint8_t>(c));
        settle();
    }
}

void Machine::key_now(std::vector<uint8_t> codes) {
    typed_.insert(typed_.end(), codes.begin(), codes.end());
}

// --- console and keyboard ----------------------------------------------------

void Machine::console_write(int16_t handle, const char* data, uint16_t length) {
    std::string text(data, length);
    bool to_stderr = handle == CONSOLE_STDERR;
    (to_stderr ? stderr_ : stdout_) += text;
    Event& e = record(to_stderr ? EventKind::Stderr : EventKind::Stdout);
    e.text = std::move(text);
    if (config_.console_write_us > 0) {
        // As through DOS and the BIOS: the write takes time, and whatever
        // arrives meanwhile is served (the interrupt flag permitting).
        now_us_ += config_.console_write_us;
        settle();
    }
}

bool Machine::key_waiting() {
    settle();
    return !typed_.empty();
}

uint8_t Machine::key_read() {
    settle();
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
    // 1,573,040 ticks in 86,400,000,000 us, reduced by 80, split so that
    // the product cannot overflow.
    constexpr int64_t PER = 19663, IN_US = 1080000000;
    int64_t whole = now_us_ / IN_US, rest = now_us_ % IN_US;
    return static_cast<int32_t>(config_.ticks_start + whole * PER + rest * PER / IN_US);
}

int32_t Machine::calendar_at_now() const {
    return static_cast<int32_t>(config_.calendar_start +
                                (config_.start_offset_us + now_us_) / 1000000);
}

void Machine::advance_clock() {
    now_us_ += config_.clock_step_us;
    settle();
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

void reset(const Config& config) {
    current().reset(); // the old UARTs and their listeners go first
    current() = std::make_unique<Machine>(config);
    heap_fail_after(-1);
}

} // namespace sim
