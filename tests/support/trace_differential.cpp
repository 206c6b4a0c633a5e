/*
 * Drives the library's trace list and a literal reference through the same random list changes and
 * characters, and checks them against each other after each character. A step may change the list
 * first, then picks one character, queued or random, and feeds it to both sides. A wrong return
 * value from trace_add is noted at once but reported only by the comparison after that step's
 * character. The library keeps its state in globals, so two runs must not overlap. A difference
 * empties both sides and the run goes on from there.
 */
#include "support/trace_differential.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <sstream>
#include <vector>

#include "support/literal_traces.h"
#include "trace/trace.h"

namespace testing_support {

namespace {

// A small alphabet, the blank of the window fill and NUL, so that short
// texts are found often and long ones now and then.
const char ALPHABET[] = {'A', 'B', 'C', 'R', ' ', '\0'};

// Keeps joined_ in step with the reference's traces, one flag for each at the same index. Code
// that adds, removes or clears traces has to change the library, the reference and joined_
// together.
class Driver {
public:
    explicit Driver(uint32_t seed) : random_(seed) { literal_.start_like_library(); }

    void step(DifferentialRun& run) {
        if (chance(1, 24)) {
            change_list();
            ++run.list_changes;
        }
        if (pending_.empty() && chance(1, 40) && !literal_.traces.empty()) {
            // Now and then send a watched text, NULs strewn in, so that long
            // texts arrive whole as well.
            pending_ = literal_.traces[below(literal_.traces.size())].text;
        }
        uint8_t c;
        if (!pending_.empty() && chance(1, 200)) {
            pending_.clear(); // broken off
        }
        // A queued text goes out one character a step; a NUL put in between leaves the queue as it
        // is, so the text is delayed but not damaged.
        if (!pending_.empty()) {
            // NULs between the characters do not count.
            if (chance(1, 8)) {
                c = 0;
            } else {
                c = static_cast<uint8_t>(pending_.front());
                pending_.erase(pending_.begin());
            }
        } else {
            c = static_cast<uint8_t>(ALPHABET[below(sizeof ALPHABET)]);
        }
        feed(c, run);
    }

private:
    std::mt19937 random_;
    LiteralTraces literal_;
    std::string pending_;
    std::string recent_; // the last 64 characters fed, NULs left out
    // Beside each trace of the reference: added to a non-empty list since
    // the last character.
    std::vector<bool> joined_;

    // Needs n of at least 1, since n - 1 would wrap round for 0; callers test for an empty list or
    // string first. The distribution's results depend on the standard library, so a seed repeats a
    // run only with the same one.
    size_t below(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }
    bool chance(int in, int out_of) { return static_cast<int>(below(out_of)) < in; }

    std::string random_text(size_t length) {
        std::string text;
        for (size_t i = 0; i < length; ++i) {
            // Leaves out the last entry of ALPHABET, so NUL has to stay last there. A NUL inside a
            // text would cut it short where it is passed on as c_str().
            text.push_back(ALPHABET[below(sizeof ALPHABET - 1)]); // no NUL in a text
        }
        return text;
    }

    // A text that a few characters from now will stand in one window,
    // covering the position the last of them is written at (anywhere in the
    // window: across the seam, at either end); the characters are queued.
    std::string text_ahead() {
        bool in_a = chance(1, 2);
        std::string window(in_a ? literal_.window_a : literal_.window_b, WINDOW_SIZE);
        size_t position = in_a ? literal_.window_a_index : literal_.window_b_index;
        std::string queued = random_text(1 + below(6));
        // Plays the queued characters into a copy of the window from its write position on, going
        // round at the end, so that the text can be cut from what the window will hold.
        for (char c : queued) {
            window[position] = c;
            position = (position + 1) % WINDOW_SIZE;
        }
        // Steps back to the last position written; adding WINDOW_SIZE first keeps the unsigned
        // value from wrapping below 0 when position is 0.
        size_t last = (position + WINDOW_SIZE - 1) % WINDOW_SIZE;
        size_t length = 1 + below(WINDOW_SIZE);
        // The range of starts for which the text covers `last` and stays inside the window. With
        // last 10 and length 4 it is 7 to 10; with last 2 and length 10 it is 0 to 2.
        size_t lowest = last + 1 >= length ? last + 1 - length : 0;
        size_t highest = std::min(last, WINDOW_SIZE - length);
        if (lowest > highest) {
            length = std::min(length, last + 1);
            lowest = last + 1 - length;
            highest = lowest;
        }
        size_t start = lowest + below(highest - lowest + 1);
        pending_ = queued;
        return window.substr(start, length);
    }

    std::string new_text() {
        if (pending_.empty() && !literal_.traces.empty() && chance(1, 4)) {
            return text_ahead();
        }
        // Of twenty draws one gives the empty text, two a duplicate, four a piece of recent input,
        // three a long text, one a text over the limit and nine a short one. Duplicate and recent
        // text fall back to random text when there is nothing to take from.
        switch (below(20)) {
        case 0:
            return "";
        case 1:
        case 2:
            if (!literal_.traces.empty()) {
                return literal_.traces[below(literal_.traces.size())].text; // a duplicate
            }
            return random_text(1);
        case 3:
        case 4:
        case 5:
        case 6:
            if (!recent_.empty()) {
                // Text that has already arrived.
                size_t from = below(recent_.size());
                return recent_.substr(from, 1 + below(recent_.size() - from));
            }
            return random_text(2);
        case 7:
        case 8:
        case 9:
            return random_text(9 + below(56)); // 9 to 64
        case 10:
            return random_text(65); // refused
        default:
            return random_text(1 + below(8));
        }
    }

    void change_list() {
        size_t count = literal_.traces.size();
        int what = static_cast<int>(below(100));
        // Out of 100 draws, 2 clear the list. Up to 48 traces, 38 remove and 60 add; above that 68
        // remove and 30 add, so the length drifts back towards 48 instead of growing without end.
        if (what < 2) {
            trace_clear();
            literal_.clear();
            joined_.clear();
        } else if (what < (count > 48 ? 70 : 40)) {
            // One removal in five, and any from an empty list, uses a random text, so that
            // removing a text that is not listed is tried too.
            std::string text = count != 0 && chance(4, 5)
                                   ? literal_.traces[below(count)].text
                                   : random_text(1 + below(6));
            trace_remove(text.c_str(), 0);
            // Finds the flag before the reference drops its trace, while count and indices still
            // fit. Of several equal texts only the first loses its flag.
            for (size_t i = 0; i < count; ++i) {
                if (literal_.traces[i].text == text) {
                    joined_.erase(joined_.begin() + static_cast<long>(i));
                    break;
                }
            }
            literal_.remove(text);
        } else {
            std::string text = new_text();
            // A text over the limit gets no flag, as no trace is expected for it. Otherwise the
            // flag goes in front, where the new trace is expected, and count still tells whether
            // the list was empty before.
            if (text.size() <= TRACE_TEXT_MAX) {
                joined_.insert(joined_.begin(), count != 0);
            }
            int16_t library = trace_add(text.c_str());
            int16_t literal = literal_.add(text);
            if (library != literal) {
                mismatch_ << "trace_add(\"" << text << "\") gave " << library << ", not "
                          << literal << "; ";
            }
        }
    }

    void feed(uint8_t c, DifferentialRun& run) {
        // The flags as they were before this character, so that only newly set ones are counted as
        // hits; the list does not change in between, so the indices match.
        std::vector<int8_t> before;
        for (const auto& t : literal_.traces) {
            before.push_back(t.hit);
        }
        trace_feed(c);
        literal_.feed(c);
        ++run.characters;
        if (c != 0) {
            recent_.push_back(static_cast<char>(c));
            if (recent_.size() > WINDOW_SIZE) {
                recent_.erase(recent_.begin());
            }
        }
        for (size_t i = 0; i < literal_.traces.size(); ++i) {
            const auto& t = literal_.traces[i];
            if (t.hit && !before[i]) {
                ++run.hits;
                if (t.text.size() > 33) {
                    ++run.long_text_hits;
                }
                if (joined_[i]) {
                    ++run.hits_on_arrival;
                }
            }
        }
        // A NUL does not end a trace's arrival: the flags stay until the first character that
        // counts.
        if (c != 0) {
            joined_.assign(joined_.size(), false);
        }
        compare(run);
    }

    void compare(DifferentialRun& run) {
        std::ostringstream out;
        // Takes over what change_list noted and empties it, so that it is reported once.
        out << mismatch_.str();
        mismatch_.str("");
        size_t i = 0;
        for (TraceNode* node = trace_head; node != nullptr; node = node->next, ++i) {
            if (i >= literal_.traces.size()) {
                out << "more traces than expected; ";
                break;
            }
            const auto& t = literal_.traces[i];
            // Flags are compared as set or not set, so different non-zero values count as equal.
            if (t.text != node->text || (t.hit != 0) != (node->hit != 0)) {
                out << "trace " << i << " \"" << node->text << "\" hit " << int(node->hit)
                    << ", expected \"" << t.text << "\" hit " << int(t.hit) << "; ";
            }
        }
        if (i < literal_.traces.size()) {
            out << "fewer traces than expected; ";
        }
        if (std::memcmp(window_a, literal_.window_a, sizeof window_a) != 0 ||
            std::memcmp(window_b, literal_.window_b, sizeof window_b) != 0) {
            out << "windows differ; ";
        }
        if (window_a_index != literal_.window_a_index || window_b_index != literal_.window_b_index) {
            out << "write positions differ; ";
        }
        std::string problem = out.str();
        if (!problem.empty()) {
            if (run.differences == 0) {
                run.first_difference = "after character " + std::to_string(run.characters) +
                                       ": " + problem;
            }
            ++run.differences;
            // Start both over alike, so that one fault is not counted forever.
            trace_clear();
            literal_.start_like_library();
            joined_.clear();
        }
    }

    std::ostringstream mismatch_;
};

} // namespace

DifferentialRun run_trace_differential(uint32_t seed, uint64_t characters) {
    trace_clear();
    Driver driver(seed);
    DifferentialRun run;
    // Each step feeds exactly one character, NULs included, so the loop ends at the number asked
    // for.
    while (run.characters < characters) {
        driver.step(run);
    }
    trace_clear();
    return run;
}

} // namespace testing_support
