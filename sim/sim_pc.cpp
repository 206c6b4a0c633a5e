// The simulated PC's face to tests and the demo: sim_pc.h over Machine.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "sim/machine.h"

namespace sim {

namespace {
int64_t microseconds(double seconds) {
    // Rounds instead of truncating, so a product that lands just below a whole number, such as
    // 1999999.9999, still gives 2000000.
    return static_cast<int64_t>(std::llround(seconds * 1e6));
}
} // namespace

// The UART belongs to the current machine; do not hold the reference across a reset().
model::Uart8250& uart(uint16_t base) {
    return machine().uart(base);
}

const std::vector<uint8_t>& transmitted(uint16_t base) {
    return machine().transmitted(base);
}

void set_bios_word(int com, uint16_t base) {
    machine().board().set_bios_word(com, base);
}

uint8_t pic_mask() {
    return machine().board().pic().mask();
}

uint8_t pic_requests() {
    return machine().board().pic().requests();
}

int in_service_irq() {
    return machine().board().pic().highest_in_service();
}

bool interrupts_enabled() {
    return machine().board().interrupt_flag();
}

hw_vector vector(uint8_t number) {
    return machine().board().get_vector(number);
}

void pulse_irq(uint8_t irq) {
    machine().board().pulse_irq(irq);
}

// Times count from the machine's time 0, not from now. The eight bytes of "\r\nRING\r\n" at 2.0 s
// with the default spacing arrive from 2000000 to 2003640 us.
void receive_at(double at_seconds, const std::string& bytes, uint16_t base, int64_t spacing_us) {
    Machine& m = machine();
    (void)m.uart(base); // a base that does not exist fails here, not later
    int64_t at = microseconds(at_seconds);
    for (char c : bytes) {
        Scheduled s{Scheduled::Kind::Byte, base, static_cast<uint8_t>(c), {}};
        m.schedule(at, std::move(s));
        at += spacing_us;
    }
}

void receive_now(const std::string& bytes, uint16_t base) {
    machine().receive_now(bytes, base);
}

void key_at(double at_seconds, std::vector<uint8_t> codes) {
    // All codes go into one script entry, so both halves of a two-code key become readable
    // together. The base and byte fields are not used for keys.
    machine().schedule(microseconds(at_seconds),
                       Scheduled{Scheduled::Kind::Key, 0, 0, std::move(codes)});
}

void key_now(std::vector<uint8_t> codes) {
    machine().key_now(std::move(codes));
}

void request_break_at(double at_seconds) {
    machine().request_break_at(microseconds(at_seconds));
}

size_t keys_waiting() {
    // Counts only codes already in the queue. Scheduled keys are left out, even one that is due
    // but not yet delivered.
    return machine().keys_waiting();
}

void on_port_read(std::function<void(uint16_t port)> hook) {
    // There is one read hook at a time: a new one replaces the old, and reset() drops it with the
    // machine.
    machine().on_port_read(std::move(hook));
}

void on_port_write(std::function<void(uint16_t port, uint8_t value)> hook) {
    machine().on_port_write(std::move(hook));
}

int64_t now_us() {
    return machine().now_us();
}

void set_clock_step_us(int64_t step) {
    // Changes the current machine's own copy of the configuration, so the next reset() sets the
    // step anew.
    machine().set_clock_step_us(step);
}

int32_t ticks_now() {
    // Neither moves time nor adds to tick_readings(), so a test can look without disturbing the
    // run.
    return machine().ticks_at_now();
}

int32_t calendar_now() {
    return machine().calendar_at_now();
}

const std::vector<int32_t>& tick_readings() {
    return machine().tick_readings();
}

const std::vector<int32_t>& calendar_readings() {
    return machine().calendar_readings();
}

std::string stdout_text() {
    // Returned as a copy, which stays usable after a reset(), unlike the references to readings
    // and timeline.
    return machine().stdout_text();
}

std::string stderr_text() {
    return machine().stderr_text();
}

const std::vector<Event>& timeline() {
    return machine().timeline();
}

void clear_timeline() {
    // Empties the events only; virtual time, console text and clock readings carry on.
    machine().clear_timeline();
}

} // namespace sim
