// The log's files on the host (host/files.cpp, shared by the sim and the
// Linux build): append-only, created when missing, never truncated.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/services.h"
#include "support/scratch_dir.h"

namespace {

using testing_support::file_bytes;

// Each test writes through the platform's file calls to a log in a scratch directory of its own
// and reads the raw bytes back with an independent helper. The calls go in the order open, seek to
// the end, write, close, with the handle passed from one to the next.
class HostFiles : public ::testing::Test {
protected:
    std::string contents() const { return file_bytes(path_); }

    static void append(const std::string& path, const std::string& text) {
        int16_t f = platform_file_open_append(path.c_str());
        // A failed assertion returns from this helper only; the calling test goes on and then
        // fails on the contents.
        ASSERT_GE(f, 0);
        platform_file_seek_end(f);
        platform_file_write(f, text.data(), static_cast<uint16_t>(text.size()));
        platform_file_close(f);
    }

    testing_support::ScratchDir dir_;
    // Members are initialised in the order they are declared, so dir_ must stay above path_, which
    // is built from it.
    std::string path_ = dir_.file("host_files.log");
};

TEST_F(HostFiles, CreatedWhenMissingAndOnlyEverAppendedTo) {
    append(path_, "first\r\n");
    EXPECT_EQ(contents(), "first\r\n");
    // The count of 9 keeps the NUL and what follows it; without it the string would end after
    // "se". 7 bytes and these 9 make the 16 expected below.
    append(path_, std::string("se\0cond\r\n", 9));
    EXPECT_EQ(contents(), std::string("first\r\nse\0cond\r\n", 16)) << "binary, never truncated";
}

TEST_F(HostFiles, WritesGoToTheEndEvenAfterSomeoneElseWrote) {
    int16_t f = platform_file_open_append(path_.c_str());
    ASSERT_GE(f, 0);
    platform_file_write(f, "a", 1);
    {
        // The inner block closes the stream, which flushes "b" to the file before "c" is written.
        // A handle that wrote at its own remembered offset, 1, would overwrite the b and leave
        // "ac".
        std::ofstream other(path_, std::ios::binary | std::ios::app);
        other << "b";
    }
    platform_file_write(f, "c", 1);
    platform_file_close(f);
    EXPECT_EQ(contents(), "abc");
}

TEST_F(HostFiles, FailuresAreQuiet) {
    EXPECT_EQ(platform_file_open_append(dir_.file("no-such-dir/x.log").c_str()), -1);
    EXPECT_EQ(platform_file_open_append(dir_.path().c_str()), -1) << "a directory";
    // Handles that were never opened here are ignored, the console's too.
    for (int16_t bad : {int16_t{-1}, int16_t{1}, int16_t{2}, int16_t{999}}) {
        platform_file_seek_end(bad);
        platform_file_write(bad, "x", 1);
        platform_file_close(bad);
    }
    SUCCEED() << "nothing crashed and stdout is still open";
    EXPECT_GE(std::fputs("", stdout), 0);
}

} // namespace
