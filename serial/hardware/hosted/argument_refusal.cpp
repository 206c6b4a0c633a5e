/*
 * Turns a refused port or rate into one line of text, checking the port first, so port 3 with rate
 * 0 reports only the port.
 */
#include "serial/hardware/hosted/argument_refusal.h"

#include "app/tollspot.h"
#include "serial/hardware/hosted/hosted.h"

namespace hosted {

namespace {

const int32_t LOWEST_RATE = 2;       // 115200 / 2 is the largest divisor that fits 16 bits
const int32_t HIGHEST_RATE = 115200; // divisor 1

} // namespace

std::string argument_refusal(int32_t port, int32_t rate) {
    if (port != 1 && port != 2) {
        return "port " + std::to_string(port) + ": no such port; 1 is COM1 and 2 is COM2";
    }
    // Rate 1 would need divisor 115200, above the 65535 that 16 bits hold.
    if (rate < LOWEST_RATE || rate > HIGHEST_RATE) {
        return "rate " + std::to_string(rate) + ": the port runs at " + std::to_string(LOWEST_RATE) +
               " to " + std::to_string(HIGHEST_RATE) + " bits per second";
    }
    return "";
}

std::string unexplained_refusal(int16_t status, int argc, char** argv) {
    // argc counts the program name, so 3 means argv[1] and argv[2] both exist.
    if (status != STATUS_ERROR || argc != 3 || line_refusal_reported()) {
        return "";
    }
    return argument_refusal(decimal_value(argv[1]), decimal_value(argv[2]));
}

} // namespace hosted
