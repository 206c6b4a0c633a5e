// Where each message goes: the file when its level is at most
// log_file_level and a file is set, the screen when it is at most
// log_screen_level; both decided afresh at every message.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/log_fixture.h"

namespace {

using namespace testing_support;

using LogThresholds = LogTest;

TEST_F(LogThresholds, InitialSettingsShowLevelOneAndBelowAndWriteNoFile) {
    log_text(1, "one");
    log_text(0, "zero");
    log_value(-4, "minus four", 4);
    log_text(2, "two");
    log_value(2, "two", 2);
    EXPECT_EQ(sim::stdout_text(), "one\nzero\nminus four 4\n");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "no file without log_open";
}

TEST_F(LogThresholds, ALogFileTakesLevelZeroAndBelowAtFirst) {
    std::string file = path("first.log");
    ASSERT_EQ(log_open(file.c_str()), 0);
    log_text(0, "zero");
    log_text(1, "one");
    log_text(2, "two");
    log_value(-3, "minus three", -3);
    EXPECT_EQ(file_bytes(file), "zero\r\nminus three-3\r\n");
    EXPECT_EQ(sim::stdout_text(), "zero\none\nminus three -3\n");
}

struct Step {
    int16_t file_level;
    int16_t screen_level;
    int16_t level;
    const char* file_line;   // what the message adds to the file
    const char* screen_line; // and to the screen
};

TEST_F(LogThresholds, ChangesTakeEffectAtTheNextMessage) {
    const Step steps[] = {
        {0, 1, 1, "", "msg\n"},
        {2, 0, 2, " msg\r\n", ""},          // at the threshold: included
        {2, 0, 3, "", ""},                  // one above both: neither
        {-1, -1, -1, "msg\r\n", "msg\n"},   // signed comparison
        {-1, -1, 0, "", ""},
        {100, -100, 5, "    msg\r\n", ""},  // file only
        {-100, 100, 5, "", "    msg\n"},    // screen only, indented all the same
        {5, 5, 5, "    msg\r\n", "    msg\n"},
        {32767, -32768, -32768, "msg\r\n", "msg\n"}, // the extremes
    };
    std::string file = path("steps.log");
    ASSERT_EQ(log_open(file.c_str()), 0);
    std::string expected_file;
    int n = 0;
    for (const Step& s : steps) {
        log_file_level = s.file_level;
        log_screen_level = s.screen_level;
        log_text(s.level, "msg");
        expected_file += s.file_line;
        EXPECT_EQ(file_bytes(file), expected_file) << "step " << n;
        EXPECT_EQ(new_screen_text(), s.screen_line) << "step " << n;
        ++n;
    }
}

TEST_F(LogThresholds, SilentScreenAndEverythingToTheFile) {
    std::string file = path("all.log");
    ASSERT_EQ(log_open(file.c_str()), 0);
    log_screen_level = -32768 + 1;
    log_file_level = 32767;
    for (int16_t level : {-5, 0, 1, 2, 4}) {
        log_value(level, "v=", level);
    }
    EXPECT_EQ(sim::stdout_text(), "");
    EXPECT_EQ(file_bytes(file), "v=-5\r\nv=0\r\nv=1\r\n v=2\r\n   v=4\r\n");
}

} // namespace
