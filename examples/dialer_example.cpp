// The library as a dialer uses it. Only the library's own interface is
// used here (serial/, trace/, log/), so the same code runs on every
// platform the library is built for.
#include "examples/dialer_example.h"

#include "log/log.h"
#include "serial/serial.h"
#include "trace/trace.h"

static const int16_t COM_PORT = 2;
static const int32_t BAUD_RATE = 19200;
static const int16_t OK_WAIT_SECONDS = 5;

int16_t dialer_check_modem(const char* log_path) {
    // Level 1 and below reach the screen (the default); level 2 and below
    // reach the file, so the file also keeps the details. In the file a
    // value follows its text directly ("bps=19200"); on the screen one
    // space stands between them ("Opening COM 2").
    log_file_level = 2;
    if (log_open(log_path) != 0) {
        log_text(1, "Cannot open the log file; logging to the screen only.");
    }

    log_value(1, "Opening COM", COM_PORT);
    if (serial_open(COM_PORT, BAUD_RATE, PARITY_NONE, 8, 1) != 0) {
        // Nothing was installed: there is nothing to close.
        log_text(1, "The port cannot be opened.");
        return 1;
    }
    log_value(2, "bps=", BAUD_RATE);

    // serial_puts reports nothing; a byte the modem never took (CTS off)
    // simply means that no OK will come.
    serial_puts(COM_PORT, "AT\r");

    // Echo on: what the modem says is shown as it arrives, and the line
    // "Stopping trace for OK" ends the wait.
    int16_t timed_out = wait_for_text(COM_PORT, "OK", OK_WAIT_SECONDS, 1);
    if (timed_out == 0) {
        log_text(1, "Modem answered OK.");
    } else {
        log_value(1, "No OK from the modem, seconds waited:", OK_WAIT_SECONDS);
        log_value(2, "carrier=", serial_carrier());
    }

    // Whatever else the modem said after OK is of no interest now.
    serial_drain(COM_PORT, 0);
    // Drop DTR (the modem hangs up) and give the interrupt vectors back.
    serial_close(0);
    return timed_out == 0 ? 0 : 1;
}
