// A fresh simulated PC and a fresh program for every test, and helpers to
// read what the program did from the machine's timeline.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/sim_pc.h"
#include "support/command_texts.h"
#include "support/program_state.h"

namespace testing_support {

constexpr uint16_t COM1_BASE = board::STANDARD_COM1.base;
constexpr uint16_t COM2_BASE = board::STANDARD_COM2.base;

class SimTest : public ::testing::Test {
protected:
    void SetUp() override { start(sim::Config{}); }
    void TearDown() override { reset_program_state(); }

    // Starts over on a machine configured otherwise.
    void start(const sim::Config& config) {
        sim::reset(config);
        reset_program_state();
    }
};

// Port writes on the timeline, in order.
std::vector<sim::Event> writes_to(uint16_t port);
std::vector<sim::Event> reads_of(uint16_t port);
// Index on the timeline of the first event that matches, or -1.
long first_index(const std::vector<sim::Event>& events, sim::EventKind kind, uint16_t port = 0,
                 int value = -1);
long last_index(const std::vector<sim::Event>& events, sim::EventKind kind, uint16_t port = 0,
                int value = -1);
// Index of the console write whose text contains `text`, or -1.
long output_index(const std::string& text);
// The values the program wrote to a port, in order.
std::vector<uint8_t> values_written(uint16_t port);

} // namespace testing_support
