// The trace watcher as its plain algorithm has it: every trace searched
// for in both windows, as strings, on every character. The reference the
// library's matcher is checked and measured against.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "trace/trace.h"

namespace testing_support {

struct LiteralTraces {
    struct Trace {
        std::string text;
        int8_t hit = 0;
    };
    std::vector<Trace> traces; // newest first
    char window_a[WINDOW_SIZE + 1] = {};
    char window_b[WINDOW_SIZE + 1] = {};
    uint8_t window_a_index = 0;
    uint8_t window_b_index = WINDOW_SIZE / 2;

    // Takes the library's windows and write positions (its list must be
    // empty), so that both start alike.
    void start_like_library();

    void feed(uint8_t character);
    int16_t add(const std::string& text);
    void remove(const std::string& text);
    void clear() { traces.clear(); }
    int16_t hit(const std::string& text) const;
};

} // namespace testing_support
