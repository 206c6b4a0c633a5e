// The UUCP lock file.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "modemsim_process.h"
#include "posix/device_lock.h"

namespace {

using namespace posix_lock;

// The lock file's form: the number right-aligned in ten columns and a line end, so 4321 follows
// six blanks. That is 11 characters plus the closing null, within the 16 given.
std::string pid_text(long pid) {
    char text[16];
    std::snprintf(text, sizeof text, "%10ld\n", pid);
    return text;
}

class UucpLockTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("TOLLSPOT_LOCK_DIR", dir.path().c_str(), 1); }
    // Must be declared before lock_file, whose initialiser asks it for a path; members are set up
    // in this order.
    TempDir dir;
    std::string lock_file = dir.file("LCK..ttyUSB0");
};

TEST_F(UucpLockTest, TakenWithOurPidAndRemovedOnRelease) {
    UucpLock lock;
    EXPECT_EQ(lock_path_for("/dev/ttyUSB0"), lock_file);
    EXPECT_EQ(take_uucp_lock("/dev/ttyUSB0", lock), "");
    EXPECT_EQ(read_whole_file(lock_file), pid_text(getpid()));
    release_uucp_lock(lock);
    EXPECT_NE(access(lock_file.c_str(), F_OK), 0);
}

TEST_F(UucpLockTest, LiveOwnerRefusesAndKeepsItsLock) {
    // The parent process is certain to be another one than ours and is normally alive for as long
    // as the test runs.
    long owner = getppid();
    // The unnamed stream is closed at the end of this statement, so the text is in the file before
    // the lock is tried.
    std::ofstream(lock_file) << pid_text(owner);
    UucpLock lock;
    EXPECT_EQ(take_uucp_lock("/dev/ttyUSB0", lock), "locked by process " + std::to_string(owner));
    EXPECT_EQ(read_whole_file(lock_file), pid_text(owner));
    release_uucp_lock(lock); // not ours: left alone
    EXPECT_EQ(read_whole_file(lock_file), pid_text(owner));
}

// Gives the number of a process that has just ended. The child leaves through _exit, so it runs
// none of the test program's exit handlers.
long dead_pid() {
    pid_t child = fork();
    if (child == 0) {
        _exit(0);
    }
    // Until it is waited for, an ended child still holds its number as a zombie and would look
    // alive.
    waitpid(child, nullptr, 0);
    return child;
}

TEST_F(UucpLockTest, StaleLocksAreReplaced) {
    // Three kinds of stale lock: an owner that has ended, text without a number, and an empty
    // file.
    for (const std::string& stale : {pid_text(dead_pid()), std::string("garbage\n"), std::string()}) {
        SCOPED_TRACE(stale);
        std::ofstream(lock_file) << stale;
        UucpLock lock;
        EXPECT_EQ(take_uucp_lock("/dev/ttyUSB0", lock), "");
        EXPECT_EQ(read_whole_file(lock_file), pid_text(getpid()));
        release_uucp_lock(lock);
    }
}

TEST_F(UucpLockTest, UnusableDirectoryIsSkipped) {
    setenv("TOLLSPOT_LOCK_DIR", "/nonexistent/locks", 1);
    UucpLock lock;
    EXPECT_EQ(take_uucp_lock("/dev/ttyUSB0", lock), "");
    // The empty message only says that nothing refused us; the empty path shows that no lock file
    // is held.
    EXPECT_TRUE(lock.path.empty());
}

} // namespace
