// The log file on a real file system: opened, appended to and closed for
// every message; paths used exactly as the client gives them; a file that
// cannot be written costs the file copy and nothing else.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>

#include "support/log_fixture.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

using LogFile = LogTest;

// Counts the entries of /proc/self/fd, one for each descriptor the process holds. The directory
// iterator holds one itself while it runs, so the result is one above the number open outside this
// function. That extra one is the same in each call, so two results can be compared, but a single
// one should not be read as an exact count.
size_t open_descriptors() {
    size_t n = 0;
    for (auto it = fs::directory_iterator("/proc/self/fd"); it != fs::directory_iterator(); ++it) {
        ++n;
    }
    return n;
}

TEST_F(LogFile, OpenCreatesAMissingFileEmptyAndStoresThePath) {
    std::string file = path("new.log");
    EXPECT_EQ(log_open(file.c_str()), 0);
    EXPECT_TRUE(file_exists(file));
    EXPECT_EQ(file_bytes(file), "");
    EXPECT_STREQ(log_file_name, file.c_str());
    EXPECT_EQ(sim::stdout_text() + sim::stderr_text(), "");
}

// The earlier bytes end without a line end, so the first message lands right behind them: "no line
// end" and "new" become "no line endnew". The log only appends; it neither truncates the file nor
// starts a fresh line.
TEST_F(LogFile, OpenKeepsWhatAnExistingFileHoldsAndMessagesFollowIt) {
    std::string file = path("kept.log");
    write_file(file, "an earlier run\r\nno line end");
    ASSERT_EQ(log_open(file.c_str()), 0);
    EXPECT_EQ(file_bytes(file), "an earlier run\r\nno line end");
    log_text(0, "new");
    EXPECT_EQ(file_bytes(file), "an earlier run\r\nno line endnew\r\n");
}

TEST_F(LogFile, ALaterOpenReplacesTheFile) {
    std::string first = path("first.log"), second = path("second.log");
    ASSERT_EQ(log_open(first.c_str()), 0);
    log_text(0, "one");
    ASSERT_EQ(log_open(second.c_str()), 0);
    log_text(0, "two");
    EXPECT_EQ(file_bytes(first), "one\r\n");
    EXPECT_EQ(file_bytes(second), "two\r\n");
}

TEST_F(LogFile, PathsThatCannotBeOpenedAreRefusedAndTheEarlierFileStays) {
    std::string good = path("good.log");
    write_file(path("plain.txt"), "x");
    fs::create_directory(path("sub"));
    const std::string bad[] = {
        path("missing/dir.log"),  // a directory that does not exist
        path("sub"),              // a directory where a file should be
        path("plain.txt/x.log"),  // a regular file standing as a directory
        "",                       // no path at all
    };
    ASSERT_EQ(log_open(good.c_str()), 0);
    for (const std::string& p : bad) {
        EXPECT_EQ(log_open(p.c_str()), 1) << p;
        EXPECT_STREQ(log_file_name, good.c_str()) << p;
    }
    EXPECT_FALSE(file_exists(path("missing")));
    EXPECT_EQ(sim::stdout_text() + sim::stderr_text(), "") << "refusals print nothing";
    log_text(0, "still here");
    EXPECT_EQ(file_bytes(good), "still here\r\n");
}

// An empty log_file_name stands for no file. The message then goes to the screen alone, and the
// scratch directory must stay empty.
TEST_F(LogFile, RefusedFirstOpenLeavesNoFileOutput) {
    EXPECT_EQ(log_open(path("missing/dir.log").c_str()), 1);
    EXPECT_EQ(log_file_name[0], '\0');
    log_text(0, "screen only");
    EXPECT_EQ(sim::stdout_text(), "screen only\n");
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(LogFile, PathsUpTo63CharactersFitLongerOnesAreRefused) {
    std::string base = dir.path() + "/";
    // The lengths below are unsigned subtractions: a base longer than 63 would wrap to a huge fill
    // count, so the test stops here first. With a base of 20 characters, 43 letters f make 63 and
    // 44 letters g make 64.
    ASSERT_LT(base.size(), 60u) << "scratch directory too deep for this test";
    std::string fits = base + std::string(63 - base.size(), 'f');
    // A different fill letter, so a long path cut down to 63 characters could not pass for the
    // name that fits.
    std::string too_long = base + std::string(64 - base.size(), 'g');
    ASSERT_EQ(fits.size(), 63u);
    ASSERT_EQ(too_long.size(), 64u);

    EXPECT_EQ(log_open(fits.c_str()), 0);
    EXPECT_STREQ(log_file_name, fits.c_str());
    for (const std::string& p : {too_long, too_long + std::string(200, 'h')}) {
        EXPECT_EQ(log_open(p.c_str()), 1);
        EXPECT_STREQ(log_file_name, fits.c_str()) << "name unchanged";
        EXPECT_FALSE(file_exists(p)) << "refused before anything is opened";
    }
    log_text(0, "sixty-three");
    EXPECT_EQ(file_bytes(fits), "sixty-three\r\n");
}

TEST_F(LogFile, FileDeletedBetweenMessagesComesBackWithTheNewLineOnly) {
    std::string file = path("deleted.log");
    ASSERT_EQ(log_open(file.c_str()), 0);
    log_text(0, "before");
    ASSERT_TRUE(fs::remove(file));
    log_value(0, "after=", 2);
    EXPECT_EQ(file_bytes(file), "after=2\r\n");
}

// The file cannot be opened for one message: that copy is dropped without
// a word, the screen copy is as usual, and the next message is whole.
struct UnopenableCase {
    const char* name;
    // Set where the block relies on permission bits, which root bypasses; the test is then skipped
    // for root.
    bool needs_non_root;
    // Run on a file that already holds "first". It must leave the path such that opening it for
    // writing fails; unblock undoes that.
    void (*block)(const std::string& file);
    void (*unblock)(const std::string& file);
    // The whole content, not just the new line: a block that removes the file loses "first", one
    // that changes its mode keeps it.
    const char* file_after; // once unblocked and one more message written
};

// Test names in listings show the case, not its bytes.
void PrintTo(const UnopenableCase& c, std::ostream* os) {
    *os << c.name;
}

const UnopenableCase UNOPENABLE_CASES[] = {
    {"ReplacedByADirectory", false,
     [](const std::string& f) { fs::remove(f); fs::create_directory(f); },
     [](const std::string& f) { fs::remove(f); },
     "next\r\n"},
    {"MadeReadOnly", true,
     [](const std::string& f) { ::chmod(f.c_str(), 0444); },
     [](const std::string& f) { ::chmod(f.c_str(), 0644); },
     "first\r\nnext\r\n"},
};

class LogFileUnopenable : public LogTest, public ::testing::WithParamInterface<UnopenableCase> {};

TEST_P(LogFileUnopenable, DropsTheFileCopyOnly) {
    const UnopenableCase& c = GetParam();
    if (c.needs_non_root && ::geteuid() == 0) {
        GTEST_SKIP() << "root writes a read-only file all the same";
    }
    // Both limits admit level 3, so a missing file line can only come from the failed open and not
    // from the level.
    log_file_level = 3;
    log_screen_level = 3;
    std::string file = path("blocked.log");
    ASSERT_EQ(log_open(file.c_str()), 0);
    log_text(0, "first");
    new_screen_text();

    c.block(file);
    log_text(3, "lost");
    log_value(3, "lost=", 1);
    EXPECT_EQ(new_screen_text(), "  lost\n  lost= 1\n") << "indented as always";
    EXPECT_EQ(sim::stderr_text(), "");
    // The refusal keeps the stored name, so the message after unblock goes to the same path
    // without another log_open.
    EXPECT_EQ(log_open(file.c_str()), 1) << "and it cannot be made the log file now";

    c.unblock(file);
    log_text(0, "next");
    EXPECT_EQ(file_bytes(file), c.file_after);
    EXPECT_EQ(new_screen_text(), "next\n");
}

INSTANTIATE_TEST_SUITE_P(Log, LogFileUnopenable, ::testing::ValuesIn(UNOPENABLE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LogFile, WritesThatFailAreDroppedSilently) {
    // A device that is always full: it opens, and every write fails.
    if (!file_exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full here";
    }
    // Opening succeeds because only writes fail on this device, so the 0 here says nothing about
    // later messages.
    ASSERT_EQ(log_open("/dev/full"), 0);
    log_text(0, "nowhere");
    log_value(0, "nowhere=", -1);
    EXPECT_EQ(sim::stdout_text(), "nowhere\nnowhere= -1\n");
    std::string file = path("after.log");
    ASSERT_EQ(log_open(file.c_str()), 0);
    log_text(0, "fine");
    EXPECT_EQ(file_bytes(file), "fine\r\n");
}

TEST_F(LogFile, NoFileStaysOpenBetweenCalls) {
    size_t before = open_descriptors();
    std::string file = path("closed.log");
    ASSERT_EQ(log_open(file.c_str()), 0);
    EXPECT_EQ(open_descriptors(), before);
    log_text(0, "text");
    EXPECT_EQ(open_descriptors(), before);
    log_value(0, "value", 1);
    EXPECT_EQ(open_descriptors(), before);
    // The refused open is counted as well, since an early return could also leave a descriptor
    // behind.
    EXPECT_EQ(log_open(path("missing/x.log").c_str()), 1);
    EXPECT_EQ(open_descriptors(), before);
}

TEST_F(LogFile, RelativePathIsKeptAsGivenAndFollowsTheCurrentDirectory) {
    fs::path was = fs::current_path();
    fs::create_directory(path("a"));
    fs::create_directory(path("b"));
    fs::current_path(path("a"));
    // The result is kept and checked only after the old directory is restored. The current
    // directory belongs to the whole process, so a test that stopped before that would leave later
    // tests running in the scratch directory.
    int16_t opened = log_open("dial.log");
    fs::current_path(path("b"));
    log_text(0, "here");
    fs::current_path(was);

    EXPECT_EQ(opened, 0);
    EXPECT_STREQ(log_file_name, "dial.log") << "not made absolute";
    EXPECT_EQ(file_bytes(path("a/dial.log")), "") << "created empty by the open";
    EXPECT_EQ(file_bytes(path("b/dial.log")), "here\r\n");
}

} // namespace
