// The sim's process: argument words in, the command's entry, then the
// exit path a real start-up would take.
#include <cstring>
#include <vector>

#include "app/tollspot.h"
#include "serial/serial.h"
#include "sim/sim_pc.h"

namespace sim {

int run_command(const std::vector<std::string>& words) {
    std::vector<std::vector<char>> copies;
    copies.reserve(words.size());
    std::vector<char*> argv;
    for (const std::string& w : words) {
        copies.emplace_back(w.begin(), w.end());
        copies.back().push_back('\0');
        argv.push_back(copies.back().data());
    }
    argv.push_back(nullptr);
    int16_t status = tollspot_entry(static_cast<int16_t>(words.size()), argv.data());
    serial_release_at_exit();
    return status;
}

} // namespace sim
