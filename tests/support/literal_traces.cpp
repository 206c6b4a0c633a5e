/*
 * Keeps two circular windows of recent characters and searches both for every trace after each
 * nonzero character. A hit stays set until its trace is removed or the list is cleared.
 */
#include "support/literal_traces.h"

#include <cstring>

namespace testing_support {

void LiteralTraces::start_like_library() {
    traces.clear();
    std::memcpy(window_a, ::window_a, sizeof window_a);
    std::memcpy(window_b, ::window_b, sizeof window_b);
    window_a_index = ::window_a_index;
    window_b_index = ::window_b_index;
}

void LiteralTraces::feed(uint8_t character) {
    // A zero stored in a window would end the string early for strstr.
    if (character == 0) {
        return;
    }
    window_a[window_a_index] = static_cast<char>(character);
    window_a_index = static_cast<uint8_t>((window_a_index + 1) % WINDOW_SIZE);
    // With write positions half a window apart, a short text split by the end of one window lies
    // unbroken in the other.
    window_b[window_b_index] = static_cast<char>(character);
    window_b_index = static_cast<uint8_t>((window_b_index + 1) % WINDOW_SIZE);
    for (Trace& trace : traces) {
        if (std::strstr(window_a, trace.text.c_str()) != nullptr) {
            trace.hit = 1;
        }
        if (std::strstr(window_b, trace.text.c_str()) != nullptr) {
            trace.hit = 1;
        }
    }
}

int16_t LiteralTraces::add(const std::string& text) {
    // The first trace blanks old characters so they cannot match. This precedes the length check,
    // so a refused text blanks them too; the write positions stay.
    if (traces.empty()) {
        std::memset(window_a, ' ', WINDOW_SIZE);
        std::memset(window_b, ' ', WINDOW_SIZE);
        window_a[WINDOW_SIZE] = '\0';
        window_b[WINDOW_SIZE] = '\0';
    }
    if (text.size() > TRACE_TEXT_MAX) {
        return 1;
    }
    traces.insert(traces.begin(), Trace{text, 0});
    return 0;
}

void LiteralTraces::remove(const std::string& text) {
    for (auto it = traces.begin(); it != traces.end(); ++it) {
        // Of duplicates, only the newest goes, as it stands first.
        if (it->text == text) {
            traces.erase(it);
            return;
        }
    }
}

int16_t LiteralTraces::hit(const std::string& text) const {
    for (const Trace& trace : traces) {
        if (trace.text == text) {
            return trace.hit;
        }
    }
    return 0;
}

} // namespace testing_support
