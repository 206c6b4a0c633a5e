// The UUCP lock files: their names, what a lock file says, taking and
// giving them back. (Planted files of every kind, and lock directories we
// may not use, are run against the real command in test_tollspot.py.)
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "modemsim_process.h"
#include "linux/locks/device_lock.h"
#include "linux/locks/lock_text.h"

using testing_support::file_bytes;
using testing_support::ScratchDir;

namespace {

using namespace locks;
using Names = std::vector<std::string>;

// Right-aligns the pid in ten columns and ends it with a newline, so 1234 becomes six spaces, the
// four digits and the newline: 11 bytes.
std::string pid_text(long pid) {
    char text[16];
    std::snprintf(text, sizeof text, "%10ld\n", pid);
    return text;
}

// The pid's four bytes as they lie in memory. The length is passed because the bytes may hold
// zeros: 1234 is 0x04D2, so two of its four bytes are zero and a string built from the pointer
// alone would be cut short.
std::string binary_pid(int32_t pid) {
    return std::string(reinterpret_cast<const char*>(&pid), sizeof pid);
}

// The order of the names counts, as whole vectors are compared: those from the real path come
// first, then those from the path as given, with repeats dropped. A device in a folder below /dev
// gets a second name with the folders joined by underscores, pts/0 giving pts_0. A given path
// outside /dev adds its base name alone, and a relative one adds nothing.
TEST(LockNames, RealPathsBaseNameAndTheSubfolderHabit) {
    const struct {
        const char* given;
        const char* real;
        Names names;
    } cases[] = {
        {"/dev/ttyS1", "/dev/ttyS1", {"LCK..ttyS1"}},
        {"/dev/pts/0", "/dev/pts/0", {"LCK..0", "LCK..pts_0"}},
        {"/dev/modem", "/dev/ttyUSB0", {"LCK..ttyUSB0", "LCK..modem"}},
        {"/dev/serial/by-id/usb-Modem-if00", "/dev/ttyUSB0",
         {"LCK..ttyUSB0", "LCK..usb-Modem-if00", "LCK..serial_by-id_usb-Modem-if00"}},
        {"/tmp/modem", "/dev/pts/3", {"LCK..3", "LCK..pts_3", "LCK..modem"}},
        {"/dev//ttyS1", "/dev/ttyS1", {"LCK..ttyS1"}},
        {"modem", "/dev/ttyUSB1", {"LCK..ttyUSB1"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lock_names_for(c.given, c.real), c.names) << c.given << " -> " << c.real;
    }
}

// The limit itself is a valid pid and one above it is not. "1234" without a newline is as long as
// a binary pid, yet must be read as digits. 4294967297 is 2^32 + 1, which would turn into 1 if cut
// to 32 bits. Whatever is not a pid reports pid 0.
TEST(LockText, AsciiAndBinaryPidsOthersAreGarbage) {
    const struct {
        std::string bytes;
        LockText text;
        pid_t pid;
    } cases[] = {
        {pid_text(1234), LockText::PID, 1234},
        {"1234\n", LockText::PID, 1234},
        {"1234", LockText::PID, 1234},
        {" 42 \r\n", LockText::PID, 42},
        {binary_pid(1234), LockText::PID, 1234},
        {binary_pid(PID_LIMIT), LockText::PID, static_cast<pid_t>(PID_LIMIT)},
        {"", LockText::EMPTY, 0},
        {"garbage\n", LockText::GARBAGE, 0},
        {"4294967297\n", LockText::GARBAGE, 0}, // not pid 1
        {"00000000001\n", LockText::GARBAGE, 0},
        {pid_text(PID_LIMIT + 1), LockText::GARBAGE, 0},
        {pid_text(0), LockText::GARBAGE, 0},
        {"-5\n", LockText::GARBAGE, 0},
        {"12 34\n", LockText::GARBAGE, 0},
        {binary_pid(0), LockText::GARBAGE, 0},
        {binary_pid(-1), LockText::GARBAGE, 0},
        {binary_pid(1234).substr(0, 3), LockText::GARBAGE, 0},
    };
    for (const auto& c : cases) {
        LockOwner owner = parse_lock_text(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(owner.text, c.text) << testing::PrintToString(c.bytes);
        EXPECT_EQ(owner.pid, c.pid) << testing::PrintToString(c.bytes);
    }
}

// Gives each test a lock directory of its own, named through the environment, and a known umask
// that is put back afterwards even when an assertion ends the test early.
class UucpLockTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("TOLLSPOT_LOCK_DIR", dir.path().c_str(), 1); }
    void TearDown() override { umask(saved_umask); }
    ScratchDir dir;
    // umask() sets the new mask and returns the old one, so this one call does both jobs, before
    // SetUp runs.
    mode_t saved_umask = umask(022);
    Names names = {"LCK..0", "LCK..pts_0"};
};

// Keeps the permission bits with setuid, setgid and sticky, and drops the file type. If stat fails
// the zeroed struct gives mode 0, so the caller's comparison fails too.
mode_t mode_of(const std::string& path) {
    struct stat st{};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// A mask of 077 would cut a newly created file down to 0600 and 0777 would leave it no permissions
// at all, so 0644 under all three masks shows that the mode does not depend on the umask. Each
// round releases its lock, which leaves the directory empty for the next mask.
TEST_F(UucpLockTest, EveryNameTakenWithOurPidMode0644WhateverTheUmaskAndRemovedOnRelease) {
    for (mode_t mask : {022, 077, 0777}) {
        SCOPED_TRACE(mask);
        umask(mask);
        UucpLock lock;
        EXPECT_EQ(take_uucp_lock(names, lock), "");
        EXPECT_EQ(lock.paths, (Names{dir.file("LCK..0"), dir.file("LCK..pts_0")}));
        for (const std::string& name : names) {
            EXPECT_EQ(file_bytes(dir.file(name)), pid_text(getpid()));
            EXPECT_EQ(mode_of(dir.file(name)), 0644u);
        }
        release_uucp_lock(lock);
        for (const std::string& name : names) {
            EXPECT_NE(access(dir.file(name).c_str(), F_OK), 0);
        }
    }
}

TEST_F(UucpLockTest, LiveOwnerOfEitherNameRefusesAndKeepsItsLock) {
    // The parent is a running process other than this one, so its pid makes a live foreign owner.
    long owner = getppid();
    for (const std::string& held : names) {
        SCOPED_TRACE(held);
        // The stream is a temporary that closes at the end of the statement, so the bytes are in
        // the file before the lock code reads it.
        std::ofstream(dir.file(held)) << pid_text(owner);
        UucpLock lock;
        EXPECT_EQ(take_uucp_lock(names, lock), "locked by process " + std::to_string(owner));
        EXPECT_TRUE(lock.paths.empty());
        EXPECT_EQ(file_bytes(dir.file(held)), pid_text(owner));
        // All or none: the other name was not kept, nor the temporary file.
        std::string other = held == names[0] ? names[1] : names[0];
        EXPECT_NE(access(dir.file(other).c_str(), F_OK), 0);
        EXPECT_NE(access(dir.file("LTMP.tollspot." + std::to_string(getpid())).c_str(), F_OK), 0);
        release_uucp_lock(lock); // not ours: left alone
        EXPECT_EQ(file_bytes(dir.file(held)), pid_text(owner));
        // Clears the planted file, which in the next round would otherwise be found under the
        // other name.
        unlink(dir.file(held).c_str());
    }
}

// Gives the pid of a process that has ended. The child leaves by _exit, so it does not flush
// output buffers copied from the test. waitpid reaps it, as a zombie would still count as an
// existing process.
long dead_pid() {
    pid_t child = fork();
    if (child == 0) {
        _exit(0);
    }
    waitpid(child, nullptr, 0);
    return child;
}

// The lock still lists both paths when it is released, so release has to go by what each file says
// at that moment: the first now holds the parent's pid and stays, the second still holds ours and
// goes.
TEST_F(UucpLockTest, ReleaseLeavesALockThatIsNoLongerOurs) {
    UucpLock lock;
    ASSERT_EQ(take_uucp_lock(names, lock), "");
    std::string taken_over = dir.file(names[0]);
    unlink(taken_over.c_str());
    std::ofstream(taken_over) << pid_text(getppid());
    release_uucp_lock(lock);
    EXPECT_EQ(file_bytes(taken_over), pid_text(getppid()));
    EXPECT_NE(access(dir.file(names[1]).c_str(), F_OK), 0);
}

TEST_F(UucpLockTest, StaleLocksAreReplaced) {
    // The elements are all spelled out as std::string because the list's type cannot be deduced
    // from mixed ones.
    for (const std::string& stale : {pid_text(dead_pid()), binary_pid(static_cast<int32_t>(dead_pid())),
                                     std::string("garbage that is long enough\n"), std::string("4294967297\n")}) {
        SCOPED_TRACE(testing::PrintToString(stale));
        std::ofstream(dir.file(names[1])) << stale;
        UucpLock lock;
        EXPECT_EQ(take_uucp_lock(names, lock), "");
        EXPECT_EQ(file_bytes(dir.file(names[1])), pid_text(getpid()));
        release_uucp_lock(lock);
    }
}

// An empty result means only that nothing forbids the device: here it comes with no lock file
// taken, so the paths have to be checked as well.
TEST_F(UucpLockTest, AbsentDirectoryLeavesTheDeviceToFlock) {
    setenv("TOLLSPOT_LOCK_DIR", dir.file("none").c_str(), 1);
    UucpLock lock;
    EXPECT_EQ(take_uucp_lock(names, lock), "");
    EXPECT_TRUE(lock.paths.empty());
}

// Unlike an absent directory, a path that exists but is no directory is an error.
TEST_F(UucpLockTest, ALockDirectoryThatIsAFileRefuses) {
    std::ofstream(dir.file("file")) << "x";
    setenv("TOLLSPOT_LOCK_DIR", dir.file("file").c_str(), 1);
    UucpLock lock;
    EXPECT_EQ(take_uucp_lock(names, lock), "lock directory " + dir.file("file") + " is not a directory");
    EXPECT_TRUE(lock.paths.empty());
}

} // namespace
