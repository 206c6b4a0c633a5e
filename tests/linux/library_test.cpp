// The serial library on Linux, against modemsim on a pty: transmit and
// the modem's answer, a dial and its outcome, timed waits, a burst, modem
// status, and a far end that goes away.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "log/log.h"
#include "modemsim_process.h"
#include "serial/serial.h"
#include "trace/trace.h"

using testing_support::file_bytes;
using testing_support::ScratchDir;

namespace {

class LibraryOnLinux : public ::testing::Test {
protected:
    void open_port(const ModemSimProcess& modem) {
        setenv("TOLLSPOT_COM2", modem.device().c_str(), 1);
        setenv("TOLLSPOT_LOCK_DIR", locks.path().c_str(), 1);
        ASSERT_EQ(serial_open(2, 19200, PARITY_NONE, 8, 1), 0);
    }
    void TearDown() override {
        serial_close(0);
        trace_clear();
    }
    std::string script(const std::string& text) {
        std::string path = locks.file("modem.script");
        std::ofstream(path) << text;
        return path;
    }
    ScratchDir locks;
};

TEST_F(LibraryOnLinux, SendsACommandAndWaitsForOk) {
    ModemSimProcess modem({"--pty", "--no-ring"});
    open_port(modem);
    serial_puts(2, "AT\r");
    EXPECT_EQ(wait_for_text(2, "OK", 5, 0), 0);
    EXPECT_TRUE(modem.wait_log("command AT -> OK"));
    // The CR LF after OK is left for the caller.
    EXPECT_EQ(serial_getc_timeout(2, 5), '\r');
    EXPECT_EQ(serial_getc_timeout(2, 5), '\n');
}

TEST_F(LibraryOnLinux, WaitForTextTimesOutWhenTheModemIsSilent) {
    ModemSimProcess modem({"--pty", "--no-ring"});
    open_port(modem);
    EXPECT_EQ(wait_for_text(2, "CONNECT", 1, 0), 1);
    EXPECT_EQ(trace_head, nullptr);
}

TEST_F(LibraryOnLinux, GetcTimeoutReturnsNoByteWhenNothingCame) {
    ModemSimProcess modem({"--pty", "--no-ring"});
    open_port(modem);
    EXPECT_EQ(serial_getc_timeout(2, 1), NO_BYTE);
}

TEST_F(LibraryOnLinux, BurstArrivesWholeAndInOrder) {
    // Just under the ring buffer's size, taken out only once it is all in.
    std::string burst;
    for (int i = 0; i < 16000; ++i) {
        burst += static_cast<char>('a' + i % 26);
    }
    ModemSimProcess modem({"--pty", "--no-ring", "--script", script("wait 100\nsend " + burst + "\n")});
    open_port(modem);
    wait_seconds(1);
    std::string received;
    for (int16_t byte; (byte = serial_getc_timeout(2, 1)) != NO_BYTE;) {
        received += static_cast<char>(byte);
    }
    EXPECT_EQ(received.size(), burst.size());
    EXPECT_EQ(received, burst);
}

TEST_F(LibraryOnLinux, BurstBeyondTheBufferWaitsInTheKernelAndArrivesWhole) {
    // Four times the ring buffer, sent while the client takes nothing:
    // what the buffer has no room for stays in the pty, holding the
    // modem back, so nothing overflows.
    std::string burst, steps = "wait 100\n";
    for (int line = 0; line < 16; ++line) {
        std::string text;
        for (int i = 0; i < 4096; ++i) {
            text += static_cast<char>('a' + (line * 4096 + i) % 26);
        }
        burst += text;
        steps += "send " + text + "\n";
    }
    ModemSimProcess modem({"--pty", "--no-ring", "--script", script(steps)});
    open_port(modem);
    testing::internal::CaptureStdout();
    wait_seconds(1);
    std::string received;
    for (int16_t byte; (byte = serial_getc_timeout(2, 2)) != NO_BYTE;) {
        received += static_cast<char>(byte);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "no overflow report";
    EXPECT_EQ(received.size(), burst.size());
    EXPECT_EQ(received, burst);
}

TEST_F(LibraryOnLinux, PtyLinesReadAsAModemWithoutACall) {
    ModemSimProcess modem({"--pty", "--no-ring"});
    open_port(modem);
    EXPECT_EQ(serial_carrier(), 0);
    EXPECT_EQ(serial_ringing(), 0);
    EXPECT_EQ(serial_putc('A'), 0); // CTS reads on
}

TEST_F(LibraryOnLinux, FarEndGoneEndsWaitsByTheirLimits) {
    ModemSimProcess modem({"--pty", "--no-ring", "--script", script("wait 200\nhangup\n")});
    open_port(modem);
    ASSERT_TRUE(modem.wait_log("exit: script hung up"));
    EXPECT_EQ(wait_for_text(2, "RING", 1, 0), 1);
    EXPECT_EQ(serial_getc_timeout(2, 0), NO_BYTE);
    EXPECT_EQ(serial_putc('A'), 1); // CTS reads off: given up, not hung
    EXPECT_EQ(serial_carrier(), 0);
}

// A client's dial: the command, then a wait for CONNECT or one of the
// ways a dial fails; in data mode the far end answers back.
TEST_F(LibraryOnLinux, DialsAndTalksInDataMode) {
    ModemSimProcess modem({"--pty", "--no-ring", "--dial-delay", "0.2", "--remote-echo"});
    open_port(modem);
    serial_puts(2, "ATDT5551234\r");
    ASSERT_EQ(wait_for_text(2, "CONNECT 19200\r\n", 5, 0), 0);
    serial_puts(2, "hello");
    EXPECT_EQ(wait_for_text(2, "hello", 5, 0), 0);
    EXPECT_TRUE(modem.wait_log("dial -> CONNECT 19200"));
}

TEST_F(LibraryOnLinux, TellsWhichWayADialEnded) {
    ModemSimProcess modem({"--pty", "--no-ring", "--dial-delay", "0.2", "--dial-result", "busy"});
    open_port(modem);
    for (const char* text : {"CONNECT", "BUSY", "NO CARRIER", "NO DIALTONE", "NO ANSWER"}) {
        ASSERT_EQ(trace_add(text), 0);
    }
    serial_puts(2, "ATDT5551234\r");
    ASSERT_EQ(wait_for_traces(2, 5, 0), 0);
    EXPECT_NE(trace_hit("BUSY"), 0);
    EXPECT_EQ(trace_hit("CONNECT"), 0);
}

TEST_F(LibraryOnLinux, LogAppendsToItsFile) {
    std::string path = locks.file("serial.log");
    ASSERT_EQ(log_open(path.c_str()), 0);
    log_file_level = 3;
    log_screen_level = -10;
    log_text(3, "dialing");
    log_value(1, "rate=", 19200);
    EXPECT_EQ(file_bytes(path), "  dialing\r\nrate=19200\r\n");
}

// A client of the library that a signal ends while it waits: the platform
// cleans up for it. Forked, so that the signal ends a process of its own.
class LibraryClientSignals : public ::testing::Test {
protected:
    // The names in the lock directory: lock and temporary files.
    std::vector<std::string> lock_files() const {
        std::vector<std::string> names;
        if (DIR* d = opendir(locks.path().c_str())) {
            while (dirent* e = readdir(d)) {
                std::string name = e->d_name;
                if (name.rfind("LCK..", 0) == 0 || name.rfind("LTMP.", 0) == 0) {
                    names.push_back(name);
                }
            }
            closedir(d);
        }
        return names;
    }

    // Starts a client that opens COM2 on the modem and waits a minute for a
    // text that never comes, with `disposition` (SIG_DFL or SIG_IGN) for
    // `number` set before it opens. Returns once its lock is in place.
    void start_client(const ModemSimProcess& modem, int number, void (*disposition)(int)) {
        int err[2];
        ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            dup2(err[1], 2);
            signal(number, disposition);
            setenv("TOLLSPOT_COM2", modem.device().c_str(), 1);
            setenv("TOLLSPOT_LOCK_DIR", locks.path().c_str(), 1);
            if (serial_open(2, 19200, PARITY_NONE, 8, 1) != 0) {
                _exit(99);
            }
            (void)wait_for_text(2, "NEVER", 60, 0);
            _exit(98);
        }
        close(err[1]);
        stderr_fd = err[0];
        fcntl(stderr_fd, F_SETFL, O_NONBLOCK);
        ASSERT_TRUE(poll_until([&] { return !lock_files().empty(); })) << "the client took its lock";
    }

    // The client's exit status (-1 unless it exited), once it has ended.
    int wait_for_end() {
        int status = 0;
        bool ended = poll_until([&] { return waitpid(child, &status, WNOHANG) == child; });
        child = -1;
        return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string client_stderr() const {
        std::string text;
        char buffer[256];
        for (ssize_t n; (n = read(stderr_fd, buffer, sizeof buffer)) > 0;) {
            text.append(buffer, static_cast<size_t>(n));
        }
        return text;
    }

    void TearDown() override {
        if (child > 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        if (stderr_fd >= 0) {
            close(stderr_fd);
        }
    }

    ScratchDir locks;
    pid_t child = -1;
    int stderr_fd = -1;
};

TEST_F(LibraryClientSignals, EndingSignalsCleanUpForTheClient) {
    const struct {
        int number;
        const char* name;
    } cases[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}, {SIGQUIT, "SIGQUIT"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModemSimProcess modem({"--pty", "--no-ring"});
        termios before{};
        int line = open(modem.device().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(line, 0);
        ASSERT_EQ(tcgetattr(line, &before), 0);
        start_client(modem, c.number, SIG_DFL);
        kill(child, c.number);
        kill(child, c.number); // a second one changes nothing
        EXPECT_EQ(wait_for_end(), 2);
        EXPECT_TRUE(lock_files().empty());
        termios after{};
        ASSERT_EQ(tcgetattr(line, &after), 0);
        EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << "the line's settings restored";
        close(line);
        std::string expected = std::string(": interrupted by ") + c.name + "; exiting with status 2\n";
        std::string said = client_stderr();
        EXPECT_NE(said.find(expected), std::string::npos) << said;
        close(stderr_fd);
        stderr_fd = -1;
    }
}

TEST_F(LibraryClientSignals, AClientsOwnChoiceForASignalStands) {
    ModemSimProcess modem({"--pty", "--no-ring"});
    start_client(modem, SIGTERM, SIG_IGN);
    kill(child, SIGTERM);
    kill(child, SIGINT); // left at its default: the platform's clean-up
    EXPECT_EQ(wait_for_end(), 2);
    EXPECT_NE(client_stderr().find("interrupted by SIGINT"), std::string::npos);
    EXPECT_TRUE(lock_files().empty());
}

} // namespace
