// Inside the simulated PC: the state behind sim_pc.h, the hardware layer
// of the sim (serial/hardware/sim) and the sim's platform services.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "serial/hardware/model/pic_8259.h"
#include "serial/hardware/model/vector_table.h"
#include "sim/sim_pc.h"

namespace sim {

// Something the script makes happen at a virtual time.
struct Scheduled {
    enum class Kind { Byte, Key } kind;
    uint16_t base = 0;          // Byte: the UART it arrives at
    uint8_t byte = 0;
    std::vector<uint8_t> codes; // Key
};

class Machine {
public:
    explicit Machine(const Config& config);
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // What the program does (the hardware layer).
    uint8_t port_read(uint16_t port);
    void port_write(uint16_t port, uint8_t value);
    void interrupts_off();
    void interrupts_on();
    hw_vector get_vector(uint8_t number) const;
    void set_vector(uint8_t number, hw_vector handler);
    hw_vector vector_of(isr_routine routine);
    uint16_t bios_word(int com) const;

    // What the program's platform services do.
    void console_write(int16_t handle, const char* data, uint16_t length);
    bool key_waiting();
    uint8_t key_read();
    int32_t read_ticks();
    int32_t read_calendar();

    // The script and the tests.
    model::Uart8250& uart(uint16_t base);
    void set_bios_word(int com, uint16_t base);
    uint8_t pic_mask() const { return pic_.mask(); }
    uint8_t pic_requests() const { return pic_.requests(); }
    int in_service_irq() const { return pic_.highest_in_service(); }
    bool interrupt_flag() const { return interrupt_flag_; }
    void pulse_irq(uint8_t irq);
    void schedule(int64_t at_us, Scheduled what);
    void receive_now(const std::string& bytes, uint16_t base);
    void key_now(std::vector<uint8_t> codes);
    size_t keys_waiting() const { return typed_.size(); }
    void on_port_read(std::function<void(uint16_t)> hook) { read_hook_ = std::move(hook); }
    void on_port_write(std::function<void(uint16_t, uint8_t)> hook) {
        write_hook_ = std::move(hook);
    }

    int64_t now_us() const { return now_us_; }
    void set_clock_step_us(int64_t step) { config_.clock_step_us = step; }
    int32_t ticks_at_now() const;
    int32_t calendar_at_now() const;
    const std::vector<int32_t>& tick_readings() const { return tick_readings_; }
    const std::vector<int32_t>& calendar_readings() const { return calendar_readings_; }

    const std::string& stdout_text() const { return stdout_; }
    const std::string& stderr_text() const { return stderr_; }
    const std::vector<Event>& timeline() const { return timeline_; }
    void clear_timeline() { timeline_.clear(); }

private:
    struct Slot {
        uint16_t base;
        uint8_t irq;
        std::unique_ptr<model::Uart8250> uart;
    };

    Event& record(EventKind kind);
    Slot* slot_at(uint16_t port);
    void irq_changed(uint8_t irq);
    // Applies what is due and takes what interrupts can be taken, until
    // nothing more can happen at this moment. Never re-entered: a call
    // made while it runs (from a handler, say) returns at once, and the
    // running one picks up whatever that call would have done.
    void settle();
    int deliverable_irq() const;
    void take_interrupt(int irq);
    void apply(const Scheduled& what);
    void advance_clock();

    Config config_;
    std::vector<Slot> slots_;
    uint16_t bios_com_[2];
    model::Pic8259 pic_;
    uint8_t pulsing_ = 0; // lines pulse_irq holds up, one bit per line
    bool interrupt_flag_ = true;
    bool settling_ = false;
    model::VectorTable vectors_;

    int64_t now_us_ = 0;
    std::multimap<int64_t, Scheduled> script_; // equal times keep their order
    std::deque<uint8_t> typed_;
    std::function<void(uint16_t)> read_hook_;
    std::function<void(uint16_t, uint8_t)> write_hook_;
    std::vector<int32_t> tick_readings_;
    std::vector<int32_t> calendar_readings_;

    std::string stdout_, stderr_;
    std::vector<Event> timeline_;
};

// The machine the program runs on now (made by reset(), or a default one).
Machine& machine();

} // namespace sim
