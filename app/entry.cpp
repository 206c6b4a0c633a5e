// The command's entry: banner, argument check, port settings, open, wait.
#include "app/banner.h"
#include "app/tollspot.h"
#include "common/console.h"

static const LineSettings INITIAL_SETTINGS = {1, 2400, PARITY_NONE, 8, 1};
LineSettings line_settings = INITIAL_SETTINGS;

void tollspot_reset() {
    line_settings = INITIAL_SETTINGS;
}

static const char BELL = '\a';

static void print_usage() {
    con_printf("?Illegal number of arguments.%c\n", BELL);
    con_printf("\nSpecify com port, then baud rate on the command line, eg:\n\n");
    con_printf("  TOLLSPOT 2 19200\n\n");
    con_printf("Error levels returned:  0 -- No RING; no keyboard abort (SUCCESS)\n");
    con_printf("                        1 -- RING was detected from modem\n");
    con_printf("                        2 -- Key pressed to abort callout\n");
    con_printf("                        9 -- Parameter or program's error\n");
    con_printf("\nExiting with errorlevel 9....\n");
}

int16_t tollspot_entry(int16_t argc, char** argv) {
    con_printf(TOLLSPOT_BANNER);
    if (argc != 3) {
        print_usage();
        return STATUS_ERROR;
    }
    // The port number must fit its 16-bit field; anything else is refused
    // like a port the machine does not have. The rate is carried in 32
    // bits and checked by the driver.
    int32_t port = decimal_value(argv[1]);
    line_settings.baud_rate = decimal_value(argv[2]);
    int16_t opened = 1;
    if (port >= -32768 && port <= 32767) {
        line_settings.com_port = static_cast<int16_t>(port);
        opened = serial_open(line_settings.com_port, line_settings.baud_rate, line_settings.parity,
                             line_settings.data_bits, line_settings.stop_bits);
    }
    if (opened != 0) {
        con_printf("?Couldn't initialize serial port; exiting with errorlevel 9!\n");
        return STATUS_ERROR;
    }
    return ring_wait(line_settings.com_port);
}
