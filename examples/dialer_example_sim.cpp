// dialer_example: the dialer client on a simulated PC. The modem on COM2
// holds CTS up and answers "AT" with "OK" a little later, as a Hayes-style
// modem with echo off does.
//
//   dialer_example [--no-answer] [LOG_FILE]
//
// --no-answer makes the modem hear the command and say nothing. The log
// file defaults to DIALER.LOG in the current directory and is appended to.
// The exit status is the client's: 0 when OK came, 1 otherwise.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "examples/dialer_example.h"
#include "serial/serial.h"
#include "sim/sim_pc.h"

namespace {

constexpr uint16_t COM2_BASE = board::STANDARD_COM2.base;

// The far end of the line: collects the bytes the PC sends and, at each
// carriage return, answers the command it heard.
void connect_modem(bool answers) {
    model::Uart8250& uart = sim::uart(COM2_BASE);
    uart.set_cts(true);
    uart.set_dsr(true);
    auto heard = std::make_shared<std::string>();
    model::LineSide line;
    line.transmit = [heard, answers](uint8_t byte) {
        heard->push_back(static_cast<char>(byte));
        if (byte != '\r') {
            return;
        }
        if (answers && *heard == "AT\r") {
            double now = static_cast<double>(sim::now_us()) / 1e6;
            sim::receive_at(now + 0.05, "\r\nOK\r\n", COM2_BASE);
        }
        heard->clear();
    };
    uart.set_line_side(line);
}

} // namespace

int main(int argc, char** argv) {
    bool answers = true;
    const char* log_path = "DIALER.LOG";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-answer") == 0) {
            answers = false;
        } else {
            log_path = argv[i];
        }
    }

    sim::reset();
    connect_modem(answers);
    std::fprintf(stderr, "(simulated PC: the modem on COM2 %s)\n",
                 answers ? "answers AT with OK" : "says nothing");

    int status = dialer_check_modem(log_path);
    // What a real platform does as the program ends: give back the
    // vectors if the client left them hooked (this one closes the port).
    serial_release_at_exit();

    // The simulated console, shown on the real one.
    std::string out = sim::stdout_text(), err = sim::stderr_text();
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    std::fwrite(err.data(), 1, err.size(), stderr);
    return status;
}
