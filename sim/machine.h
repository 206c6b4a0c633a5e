// Inside the simulated PC: the state behind sim_pc.h. The PC board is the
// shared model (serial/hardware/board/pc_board.h); the machine adds its line
// side (a script on virtual time), the keyboard, the console, the clocks
// and the timeline of everything the program does.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "serial/hardware/board/pc_board.h"
#include "sim/sim_pc.h"

namespace sim {

// Something the script makes happen at a virtual time.
struct Scheduled {
    enum class Kind { Byte, Key } kind;
    uint16_t base = 0;          // Byte: the UART it arrives at
    uint8_t byte = 0;
    std::vector<uint8_t> codes; // Key
};

class Machine : private board::BoardWatcher {
public:
    explicit Machine(const Config& config);
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // What the program does to the hardware goes to the board.
    board::PcBoard& board() { return board_; }

    // What the program's platform services do.
    void console_write(int16_t handle, const char* data, uint16_t length);
    bool key_waiting();
    uint8_t key_read();
    int32_t read_ticks();
    int32_t read_calendar();

    // The script and the tests.
    model::Uart8250& uart(uint16_t base);
    const std::vector<uint8_t>& transmitted(uint16_t base);
    void schedule(int64_t at_us, Scheduled what);
    void receive_now(const std::string& bytes, uint16_t base);
    void key_now(std::vector<uint8_t> codes);
    void request_break_at(int64_t at_us);
    size_t keys_waiting() const { return typed_.size(); }
    bool break_requested() const;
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
    // The board's watcher: the timeline, the test hooks and the script.
    void before_read(uint16_t port) override;
    void after_read(uint16_t port, uint8_t value) override;
    void before_write(uint16_t port, uint8_t value) override;
    void after_write(uint16_t port, uint8_t value) override;
    void interrupt_flag_changing(bool on) override;
    void vector_set(uint8_t number, hw_vector handler) override;
    void interrupt_taken(uint8_t number, hw_vector handler) override;
    bool deliver_one() override;

    Event& record(EventKind kind);
    void record_port(EventKind kind, uint16_t port, uint8_t value);
    void record_vector(EventKind kind, uint8_t number, hw_vector handler);
    void apply(const Scheduled& what);
    void advance_clock();

    Config config_;
    board::PcBoard board_;
    std::map<uint16_t, std::vector<uint8_t>> transmitted_; // by UART base

    int64_t now_us_ = 0;
    std::multimap<int64_t, Scheduled> script_; // equal times keep their order
    std::deque<uint8_t> typed_;
    // From this virtual time on a break is asked for.
    int64_t break_at_us_ = std::numeric_limits<int64_t>::max();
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
