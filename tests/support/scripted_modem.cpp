/*
 * Hooks into the simulated UART's transmit side, gathers bytes up to a carriage return and
 * schedules the matching reply on the virtual clock.
 */
#include "support/scripted_modem.h"

#include "sim/sim_pc.h"

namespace testing_support {

ScriptedModem::ScriptedModem(uint16_t base) : base_(base), state_(std::make_shared<State>()) {
    model::Uart8250& uart = sim::uart(base_);
    uart.set_cts(true);
    uart.set_dsr(true);
    model::LineSide line;
    // The callback shares ownership of the state, so it sees answers added later and stays valid
    // after this object is gone.
    line.transmit = [state = state_, base](uint8_t byte) {
        state->all.push_back(static_cast<char>(byte));
        state->line.push_back(static_cast<char>(byte));
        if (byte != '\r') {
            return;
        }
        // The carriage return is already in the line, so keys must include it.
        auto found = state->answers.find(state->line);
        if (found != state->answers.end()) {
            double now = static_cast<double>(sim::now_us()) / 1e6;
            // Microseconds become seconds: 2000000 us with a 0.05 delay gives 2.05.
            sim::receive_at(now + found->second.second, found->second.first, base);
        }
        state->line.clear();
    };
    uart.set_line_side(line);
}

void ScriptedModem::answer(const std::string& command, const std::string& reply,
                           double after_seconds) {
    state_->answers[command] = {reply, after_seconds};
}

std::string ScriptedModem::heard() const {
    return state_->all;
}

} // namespace testing_support
