// The example dialer client (examples/) against simulated modems: what it
// sends, what it shows and logs, its result, and the port it leaves.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "examples/dialer_example.h"
#include "serial/serial.h"
#include "support/scratch_dir.h"
#include "support/scripted_modem.h"
#include "support/sim_fixture.h"
#include "trace/trace.h"

namespace {

using namespace testing_support;

// How the simulated modem or port behaves in a case; the test turns each of these into its setup
// before the client runs.
enum class Modem { AnswersOk, AnswersError, Silent, OkTooLate, CtsOff, NotInstalled };

// For the failures after a successful open, the screen text here is only the beginning: the test
// adds the ending they share.
struct DialerCase {
    const char* name;
    Modem modem;
    int16_t status;
    const char* heard;  // what the modem heard
    const char* screen; // everything on standard output
    const char* log;    // the log file's bytes
};

void PrintTo(const DialerCase& c, std::ostream* os) {
    *os << c.name;
}

const char NO_OK_SCREEN_END[] = "Stopping trace for OK\n"
                                "No OK from the modem, seconds waited: 5\n";
// Log lines end in CR LF, and a value follows its label directly, so the screen's "waited: 5" is
// "waited:5" here.
const char NO_OK_LOG[] = "Opening COM2\r\n"
                         " bps=19200\r\n"
                         "No OK from the modem, seconds waited:5\r\n"
                         " carrier=0\r\n";

// After OK the screen goes straight on to the next message: the wait ends with the K, and the
// modem's last CR LF is not shown. ERROR is shown whole but does not end the wait, which looks
// only for OK and runs its five seconds. With CTS off the modem hears nothing.
const DialerCase DIALER_CASES[] = {
    {"AnswersOk", Modem::AnswersOk, 0, "AT\r",
     "Opening COM 2\n"
     "\r\nOK"
     "Stopping trace for OK\n"
     "Modem answered OK.\n",
     "Opening COM2\r\n"
     " bps=19200\r\n"
     "Modem answered OK.\r\n"},
    {"AnswersError", Modem::AnswersError, 1, "AT\r",
     "Opening COM 2\n\r\nERROR\r\n", NO_OK_LOG},
    {"Silent", Modem::Silent, 1, "AT\r", "Opening COM 2\n", NO_OK_LOG},
    {"OkAfterTheWait", Modem::OkTooLate, 1, "AT\r", "Opening COM 2\n", NO_OK_LOG},
    {"CtsNeverOn", Modem::CtsOff, 1, "", "Opening COM 2\n", NO_OK_LOG},
    {"NoSuchPort", Modem::NotInstalled, 1, "",
     "Opening COM 2\nThe port cannot be opened.\n",
     "Opening COM2\r\nThe port cannot be opened.\r\n"},
};

// Kept apart from the parameterised fixture below because a plain TEST_F cannot run on a fixture
// that expects a parameter.
class DialerClient : public SimTest {
protected:
    ScratchDir dir;
};

class DialerExample : public DialerClient, public ::testing::WithParamInterface<DialerCase> {};

TEST_P(DialerExample, SendsAtWaitsForOkLogsAndCloses) {
    const DialerCase& c = GetParam();
    ScriptedModem modem;
    switch (c.modem) {
    case Modem::AnswersOk:
        modem.answer("AT\r", "\r\nOK\r\n");
        break;
    case Modem::AnswersError:
        modem.answer("AT\r", "\r\nERROR\r\n");
        break;
    case Modem::Silent:
        break;
    case Modem::OkTooLate:
        // Half a second after the client's five-second wait is over, so this OK must change
        // neither the screen nor the log.
        modem.answer("AT\r", "\r\nOK\r\n", 5.5);
        break;
    case Modem::CtsOff:
        sim::uart(COM2_BASE).set_cts(false);
        break;
    case Modem::NotInstalled:
        // Clears the BIOS table's entry for COM2, so that the open itself fails.
        sim::set_bios_word(2, 0);
        break;
    }
    std::string log = dir.file("dialer.log");

    EXPECT_EQ(dialer_check_modem(log.c_str()), c.status);

    EXPECT_EQ(modem.heard(), c.heard);
    std::string screen = c.screen;
    // A port that cannot be opened ends the client before any wait, so its screen text is already
    // complete.
    if (c.status != 0 && c.modem != Modem::NotInstalled) {
        screen += NO_OK_SCREEN_END;
    }
    EXPECT_EQ(sim::stdout_text(), screen);
    EXPECT_EQ(file_bytes(log), c.log);
    // Closed, hung up, nothing left behind.
    EXPECT_EQ(sim::vector(0x0B), sim::bios_vector(0x0B));
    // Both serial vectors must be the BIOS's own again, whether or not the port was opened.
    EXPECT_EQ(sim::vector(0x0C), sim::bios_vector(0x0C));
    if (c.modem != Modem::NotInstalled) {
        // In the modem control register bit 0 is DTR and bit 1 is RTS, so 0x02 means that RTS
        // stays on while DTR is off.
        EXPECT_EQ(sim::uart(COM2_BASE).modem_control(), 0x02) << "DTR dropped";
        EXPECT_EQ(serial_getc(), NO_BYTE) << "the rest of the answer was drained";
    }
    // The client must take its traces off the list and give back its memory on every path,
    // including the failed open.
    EXPECT_EQ(trace_head, nullptr);
    EXPECT_EQ(sim::heap_blocks_in_use(), 0);
}

// The case's name becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Example, DialerExample, ::testing::ValuesIn(DIALER_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialerClient, ALogFileThatCannotBeOpenedLeavesTheScreen) {
    ScriptedModem modem;
    modem.answer("AT\r", "\r\nOK\r\n");
    // The directory "missing" is never made, so the file cannot be created.
    std::string log = dir.file("missing/dialer.log");
    EXPECT_EQ(dialer_check_modem(log.c_str()), 0);
    // Only the start of the output is compared: the warning has to come before the first normal
    // message, and the status of 0 above shows that the check still ran to its end.
    EXPECT_EQ(sim::stdout_text().rfind("Cannot open the log file; logging to the screen only.\n"
                                       "Opening COM 2\n",
                                       0),
              0u);
    EXPECT_FALSE(file_exists(log));
}

} // namespace
