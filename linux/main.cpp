// The tollspot command on Linux.
#include <errno.h>

#include <cstdio>
#include <string>

#include "app/tollspot.h"
#include "linux/exit_path.h"
#include "linux/signals.h"
#include "serial/hardware/hosted/argument_refusal.h"

int main(int argc, char** argv) {
    signals::install();
    exit_path::install();
    int16_t count = static_cast<int16_t>(argc > 32767 ? 32767 : argc);
    int16_t status = tollspot_entry(count, argv);
    if (status == STATUS_ERROR && argc == 3) {
        std::string why = hosted::argument_refusal(decimal_value(argv[1]), decimal_value(argv[2]));
        if (!why.empty()) {
            std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, why.c_str());
        }
    }
    exit_path::run();
    if (int number = signals::pending()) {
        signals::say_interrupted(number);
        status = STATUS_KEY_ABORT;
    }
    return status;
}
