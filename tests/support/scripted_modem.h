// The far end of a simulated serial line: a modem that holds CTS up,
// records what the PC sends and, at each carriage return, answers the
// command it heard after a short delay on the virtual clock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "serial/hardware/board/standard_pc.h"

namespace testing_support {

class ScriptedModem {
public:
    explicit ScriptedModem(uint16_t base = board::STANDARD_COM2.base);

    // When `command` (with its CR) has been heard, `reply` starts to
    // arrive `after_seconds` later. Commands without an answer get none.
    void answer(const std::string& command, const std::string& reply, double after_seconds = 0.05);
    // Every byte the PC sent, in order.
    std::string heard() const;

private:
    struct State {
        std::string line;
        std::string all;
        std::map<std::string, std::pair<std::string, double>> answers;
    };
    uint16_t base_;
    std::shared_ptr<State> state_;
};

} // namespace testing_support
