// How the command line becomes argument words, and how an argument word
// becomes a number.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tollspot.h"
#include "dos/command_line.h"

namespace {

// The splitter takes a writable text ending in a null, so the line is copied into a buffer first.
// The words are copied into strings before that buffer goes away.
std::vector<std::string> split(std::string line) {
    std::vector<char> storage(line.begin(), line.end());
    storage.push_back('\0');
    char* words[16];
    int16_t count = split_command_line(storage.data(), words, 16);
    std::vector<std::string> result;
    // The count may be larger than the room given, so the loop stops at whichever comes first and
    // reads no pointer that was not set.
    for (int16_t i = 0; i < count && i < 16; ++i) {
        result.emplace_back(words[i]);
    }
    return result;
}

struct SplitCase {
    const char* line;
    std::vector<std::string> words;
};

TEST(CommandLineSplit, WordsAtBlanksAndTabsWithQuotedTexts) {
    // Quotes keep blanks inside a word but do not begin or end one: a"b c"d is the single word ab
    // cd. An empty pair gives no word at all, and an unclosed quote runs to the end of the line.
    const SplitCase cases[] = {
        {"", {}},
        {"   \t ", {}},
        {" 2 19200", {"2", "19200"}},
        {"2\t19200", {"2", "19200"}},
        {"  2   19200  ", {"2", "19200"}},
        {"\"2 19200\"", {"2 19200"}},
        {"2 \"19200\"", {"2", "19200"}},
        {"2 \"\" 19200", {"2", "19200"}},
        {"\"\"", {}},
        {"a\"b c\"d e", {"ab cd", "e"}},
        {"\"unclosed quote", {"unclosed quote"}},
        {"2 19200 x", {"2", "19200", "x"}},
    };
    for (const SplitCase& c : cases) {
        EXPECT_EQ(split(c.line), c.words) << "line: [" << c.line << "]";
    }
}

// All four words are counted though only two fit, so a caller can tell that there were too many.
TEST(CommandLineSplit, CountsWordsBeyondTheRoomGiven) {
    char line[] = "a b c d";
    char* words[2];
    EXPECT_EQ(split_command_line(line, words, 2), 4);
    EXPECT_STREQ(words[0], "a");
    EXPECT_STREQ(words[1], "b");
}

struct DecimalCase {
    const char* text;
    int32_t value;
};

TEST(DecimalConversion, ReadsLeadingDigitsAndNeverRejects) {
    // White space is skipped, then one sign is taken, then digits up to the first other character.
    // In "+-2" the second sign is already such a character, so the value is 0. The lowest value is
    // written as a subtraction because 2147483648 does not fit an int.
    const DecimalCase cases[] = {
        {"2", 2},
        {"+2", 2},
        {"-1", -1},
        {"19200", 19200},
        {"2400bps", 2400},
        {"2400baud", 2400},
        {"COM2", 0},
        {"x", 0},
        {"", 0},
        {"-", 0},
        {"+-2", 0},
        {" \t\n\v\f\r42", 42},
        {"2abc", 2},
        {"007", 7},
        {"115200", 115200},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        // Beyond 32 bits the value stops at its limit instead of wrapping.
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
    };
    for (const DecimalCase& c : cases) {
        EXPECT_EQ(decimal_value(c.text), c.value) << "text: [" << c.text << "]";
    }
}

} // namespace
