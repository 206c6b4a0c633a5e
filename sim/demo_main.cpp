// tollspot-sim: the ring check on a simulated PC whose modem on COM2 says
// RING two seconds into the wait. Words given on the command line replace
// the default arguments "2 19200".
#include <cstdio>
#include <string>
#include <vector>

#include "sim/sim_pc.h"

int main(int argc, char** argv) {
    sim::reset();
    sim::receive_at(2.0, "\r\nRING\r\n", board::STANDARD_COM2.base);

    std::vector<std::string> words{"TOLLSPOT", "2", "19200"};
    if (argc > 1) {
        words.assign(argv + 1, argv + argc);
        words.insert(words.begin(), "TOLLSPOT");
    }
    std::fprintf(stderr, "(simulated PC: modem on COM2 at 0x2F8 sends RING at 2 s)\n");
    int status = sim::run_command(words);

    std::string out = sim::stdout_text(), err = sim::stderr_text();
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    std::fwrite(err.data(), 1, err.size(), stderr);
    return status;
}
