// The trace list and its two sliding match windows.
#include <gtest/gtest.h>

#include <string>

#include "support/sim_fixture.h"
#include "trace/trace.h"

namespace {

using namespace testing_support;

class Traces : public SimTest {
protected:
    static void feed(const std::string& text) {
        for (char c : text) {
            trace_feed(static_cast<uint8_t>(c));
        }
    }

    // Feeds non-blank filler until window_a's next write position is `p`.
    static void advance_to(uint8_t p) {
        while (window_a_index != p) {
            trace_feed('.');
        }
    }

    static std::string text_of(size_t length) {
        std::string text;
        for (size_t i = 0; i < length; ++i) {
            text.push_back(static_cast<char>('A' + i % 26));
        }
        return text;
    }
};

TEST_F(Traces, RingIsHitAtItsGWhereverTheWindowsStand) {
    for (uint8_t p = 0; p < WINDOW_SIZE; ++p) {
        reset_program_state();
        ASSERT_EQ(trace_add("RING"), 0);
        advance_to(p);
        feed("RIN");
        EXPECT_EQ(trace_hit("RING"), 0);
        feed("G");
        EXPECT_EQ(trace_hit("RING"), 1) << "start position " << int(p);
    }
}

TEST_F(Traces, NulBytesAreIgnoredBetweenLetters) {
    ASSERT_EQ(trace_add("RING"), 0);
    feed(std::string("RI\0NG", 5));
    EXPECT_EQ(trace_hit("RING"), 1);
}

TEST_F(Traces, MatchIsCaseSensitiveAndFindsTheTextInsideOthers) {
    const struct {
        const char* received;
        int16_t hit;
    } cases[] = {
        {"RINGING", 1}, {"xxRINGxx", 1}, {"\r\nRING\r\n", 1},
        {"ring", 0},    {"Ring", 0},     {"RIN G", 0},
    };
    for (const auto& c : cases) {
        reset_program_state();
        ASSERT_EQ(trace_add("RING"), 0);
        feed(c.received);
        EXPECT_EQ(trace_hit("RING"), c.hit) << c.received;
    }
}

// At how many of the 64 landing positions of its last character a text of
// a given length is hit the moment that character is fed.
TEST_F(Traces, TwoWindowsFindShortTextsAlwaysAndLongerOnesAtSomePositions) {
    const struct {
        size_t length;
        int positions_hit;
    } cases[] = {{1, 64}, {4, 64}, {33, 64}, {34, 62}, {40, 50}, {63, 4}, {64, 2}, {65, 0}};
    for (const auto& c : cases) {
        std::string text = text_of(c.length);
        int hits = 0;
        for (uint8_t last = 0; last < WINDOW_SIZE; ++last) {
            reset_program_state();
            sim::heap_fail_after(-1);
            if (trace_add(text.c_str()) != 0) {
                break; // longer than a window: refused
            }
            // Place the text so that its last character lands at `last`.
            advance_to(static_cast<uint8_t>((last + 1 + WINDOW_SIZE - c.length % WINDOW_SIZE) %
                                            WINDOW_SIZE));
            feed(text.substr(0, c.length - 1));
            ASSERT_EQ(trace_hit(text.c_str()), 0);
            feed(text.substr(c.length - 1));
            ASSERT_EQ((window_a_index + WINDOW_SIZE - 1) % WINDOW_SIZE, last);
            hits += trace_hit(text.c_str());
        }
        EXPECT_EQ(hits, c.positions_hit) << "length " << c.length;
    }
}

TEST_F(Traces, TextLongerThanAWindowIsRefusedAndTheListStaysAsItWas) {
    ASSERT_EQ(trace_add("OK"), 0);
    EXPECT_EQ(trace_add(text_of(65).c_str()), 1);
    EXPECT_EQ(trace_head->next, nullptr);
    EXPECT_STREQ(trace_head->text, "OK");
    EXPECT_EQ(trace_add(text_of(64).c_str()), 0) << "64 characters still fit";
}

TEST_F(Traces, EmptyTextIsHitByTheFirstCharacter) {
    ASSERT_EQ(trace_add(""), 0);
    trace_feed(0);
    EXPECT_EQ(trace_hit(""), 0);
    trace_feed('x');
    EXPECT_EQ(trace_hit(""), 1);
}

TEST_F(Traces, BlankFillTakesPartInMatching) {
    const struct {
        const char* trace;
        const char* received;
        int16_t hit;
    } cases[] = {
        {"   ", "x", 1},      // blanks only: the fill itself
        {" RING", "RING", 1}, // the fill stands before RING in one window
        {"RING ", "RING", 1}, // ... and after it in the other, before any blank came
    };
    for (const auto& c : cases) {
        reset_program_state();
        ASSERT_EQ(trace_add(c.trace), 0);
        feed(c.received);
        EXPECT_EQ(trace_hit(c.trace), c.hit) << "[" << c.trace << "]";
    }
}

// In storage order the newest character is followed by the oldest, 63
// characters back: a two-character text can be hit across that seam.
TEST_F(Traces, TwoCharacterTextHitAcrossTheSeamOnlyAtDistance63) {
    const struct {
        int distance;
        int16_t hit;
    } cases[] = {{62, 0}, {63, 1}, {64, 0}};
    for (const auto& c : cases) {
        reset_program_state();
        ASSERT_EQ(trace_add("QZ"), 0);
        trace_feed('Z');
        for (int i = 1; i < c.distance; ++i) {
            trace_feed(i % 2 ? '.' : '\0'); // NULs do not count
            if (i % 2 == 0) {
                trace_feed('.');
            }
        }
        EXPECT_EQ(trace_hit("QZ"), 0);
        trace_feed('Q');
        EXPECT_EQ(trace_hit("QZ"), c.hit) << "distance " << c.distance;
    }
}

TEST_F(Traces, TraceAddedToANonEmptyListSeesWhatAlreadyArrived) {
    ASSERT_EQ(trace_add("OTHER"), 0);
    feed("CONNECT");
    ASSERT_EQ(trace_add("CONNECT"), 0);
    EXPECT_EQ(trace_hit("CONNECT"), 0);
    trace_feed('x');
    EXPECT_EQ(trace_hit("CONNECT"), 1);
}

TEST_F(Traces, TextFromBeforeAClearCannotHitANewTrace) {
    ASSERT_EQ(trace_add("A"), 0);
    feed("RING");
    trace_clear();
    ASSERT_EQ(trace_add("RING"), 0);
    trace_feed('x');
    EXPECT_EQ(trace_hit("RING"), 0);
}

TEST_F(Traces, DuplicateTextsNewestFirst) {
    ASSERT_EQ(trace_add("OK"), 0);
    feed("OK");
    ASSERT_EQ(trace_hit("OK"), 1);
    ASSERT_EQ(trace_add("OK"), 0);
    EXPECT_EQ(trace_hit("OK"), 0) << "the newer one answers";

    trace_list();
    EXPECT_EQ(sim::stdout_text(), "Traces enabled at this time:\n  OK\n  OK\n  -----\n");

    trace_remove("OK", 0);
    EXPECT_EQ(trace_hit("OK"), 1) << "the older one, with its flag, remains";
    EXPECT_EQ(trace_head->next, nullptr);
}

// trace_hit answers "nothing hit" at once while no flag is set: the flags
// it counts must follow every hit, removal and clear.
TEST_F(Traces, HitFlagsStayRightAsHitTracesComeAndGo) {
    ASSERT_EQ(trace_add("OK"), 0);
    ASSERT_EQ(trace_add("RING"), 0);
    feed("RING");
    EXPECT_EQ(trace_hit("RING"), 1);
    trace_remove("RING", 0);
    EXPECT_EQ(trace_hit("RING"), 0);
    feed("OK");
    EXPECT_EQ(trace_hit("OK"), 1) << "a hit after the hit trace was removed";
    ASSERT_EQ(trace_add("NO"), 0);
    feed("NO");
    trace_remove("OK", 0);
    EXPECT_EQ(trace_hit("NO"), 1) << "another hit trace still counted";
    trace_clear();
    ASSERT_EQ(trace_add("NO"), 0);
    EXPECT_EQ(trace_hit("NO"), 0);
    feed("xNO");
    EXPECT_EQ(trace_hit("NO"), 1) << "counting starts again after a clear";
}

TEST_F(Traces, RemoveAnnouncesOnlyWhenVerboseAndOnlyWhatItRemoved) {
    ASSERT_EQ(trace_add("NO CARRIER"), 0);
    ASSERT_EQ(trace_add("OK"), 0);
    trace_remove("BUSY", 1);
    EXPECT_EQ(sim::stdout_text(), "");
    trace_remove("NO CARRIER", 1);
    EXPECT_EQ(sim::stdout_text(), "Stopping trace for NO CARRIER\n");
    trace_remove("OK", 0);
    EXPECT_EQ(sim::stdout_text(), "Stopping trace for NO CARRIER\n");
    EXPECT_EQ(trace_head, nullptr);
    EXPECT_EQ(sim::heap_blocks_in_use(), 0);
}

TEST_F(Traces, ListingAnEmptyList) {
    trace_list();
    EXPECT_EQ(sim::stdout_text(), "Traces enabled at this time:\n  -----\n");
}

TEST_F(Traces, NoMemoryForANodeLeavesTheListUnchanged) {
    ASSERT_EQ(trace_add("KEEP"), 0);
    sim::heap_fail_after(0);
    EXPECT_EQ(trace_add("RING"), 1);
    EXPECT_STREQ(trace_head->text, "KEEP");
    EXPECT_EQ(trace_head->next, nullptr);
    EXPECT_EQ(sim::stdout_text(), "");
    trace_clear();
    EXPECT_EQ(sim::heap_blocks_in_use(), 0);
}

} // namespace
