// The lines the log writes: indentation by level, the text as given, the
// value in decimal; CR LF in the file, a newline on the screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "support/log_fixture.h"

namespace {

using namespace testing_support;

struct LayoutCase {
    const char* name;
    int16_t level;
    const char* text;
    std::optional<int32_t> value; // a text-and-value message when set
    const char* file_line;
    const char* screen_line;
};

// Test names in listings show the case, not its bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

// Longer than the console formatter's buffer.
const std::string LONG_TEXT(300, 'L');
// The long case in the table points into these strings with c_str(), so they must be defined above
// it in this file and stay unchanged. The level is 3, hence two leading spaces.
const std::string LONG_FILE_LINE = "  " + LONG_TEXT + "-1\r\n";
const std::string LONG_SCREEN_LINE = "  " + LONG_TEXT + " -1\n";

// Levels up to 1 are not indented; levels 2 and 3 get one and two spaces. The screen puts a space
// between text and value and the file does not: an empty text with 42 at level 3 is two spaces and
// 42 in the file, three spaces and 42 on the screen. Line feeds inside the text are passed on as
// they are; only the line's end becomes CR LF in the file.
const LayoutCase LAYOUT_CASES[] = {
    {"LevelFarBelowOne", -32768, "deep", {}, "deep\r\n", "deep\n"},
    {"LevelBelowZero", -5, "below zero", {}, "below zero\r\n", "below zero\n"},
    {"LevelZero", 0, "level zero", {}, "level zero\r\n", "level zero\n"},
    {"LevelOne", 1, "level one", {}, "level one\r\n", "level one\n"},
    {"LevelTwo", 2, "level two", {}, " level two\r\n", " level two\n"},
    {"LevelThree", 3, "level three", {}, "  level three\r\n", "  level three\n"},
    {"ValueFortyTwo", 1, "count=", 42, "count=42\r\n", "count= 42\n"},
    {"ValueAtLevelThree", 3, "count=", 42, "  count=42\r\n", "  count= 42\n"},
    {"ValueZero", 1, "zero:", 0, "zero:0\r\n", "zero: 0\n"},
    {"ValueNegative", 0, "delta", -7, "delta-7\r\n", "delta -7\n"},
    {"ValueMinimum", 1, "min", INT32_MIN, "min-2147483648\r\n", "min -2147483648\n"},
    {"ValueMaximum", 1, "max", INT32_MAX, "max2147483647\r\n", "max 2147483647\n"},
    {"EmptyText", 1, "", {}, "\r\n", "\n"},
    {"EmptyTextAtLevelThree", 3, "", {}, "  \r\n", "  \n"},
    {"EmptyTextWithValue", 3, "", 42, "  42\r\n", "   42\n"},
    {"PercentSigns", 1, "100% done %s %d %%", {}, "100% done %s %d %%\r\n", "100% done %s %d %%\n"},
    {"PercentSignsWithValue", 1, "%ld%%=", 5, "%ld%%=5\r\n", "%ld%%= 5\n"},
    {"EmbeddedLineFeed", 1, "two\nlines", {}, "two\nlines\r\n", "two\nlines\n"},
    {"EmbeddedLineFeedWithValue", 2, "n\n=", -1, " n\n=-1\r\n", " n\n= -1\n"},
    {"LongText", 3, LONG_TEXT.c_str(), -1, LONG_FILE_LINE.c_str(), LONG_SCREEN_LINE.c_str()},
    {"EightBitText", 1, "caf\xE9 \x80\xFF", {}, "caf\xE9 \x80\xFF\r\n", "caf\xE9 \x80\xFF\n"},
};

class LogLayout : public LogTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LogLayout, FileAndScreenCopies) {
    const LayoutCase& c = GetParam();
    // 3 is the highest level in the table, so neither copy is held back by its level.
    log_file_level = 3;
    log_screen_level = 3;
    std::string file = path("layout.log");
    ASSERT_EQ(log_open(file.c_str()), 0);

    // Tests whether a value is set, not whether it is nonzero: ValueZero must still go through
    // log_value and print its 0.
    if (c.value) {
        log_value(c.level, c.text, *c.value);
    } else {
        log_text(c.level, c.text);
    }

    EXPECT_EQ(file_bytes(file), c.file_line);
    EXPECT_EQ(sim::stdout_text(), c.screen_line);
    EXPECT_EQ(sim::stderr_text(), "");
}

INSTANTIATE_TEST_SUITE_P(Log, LogLayout, ::testing::ValuesIn(LAYOUT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

using LogLines = LogTest;

// Each message ends its own line, so the next begins at the line's start, even when text and value
// messages alternate.
TEST_F(LogLines, FollowOneAnotherInTheFile) {
    std::string file = path("several.log");
    ASSERT_EQ(log_open(file.c_str()), 0);
    log_text(0, "AT");
    log_value(0, "result=", 0);
    log_text(-1, "OK");
    EXPECT_EQ(file_bytes(file), "AT\r\nresult=0\r\nOK\r\n");
    EXPECT_EQ(sim::stdout_text(), "AT\nresult= 0\nOK\n");
}

} // namespace
