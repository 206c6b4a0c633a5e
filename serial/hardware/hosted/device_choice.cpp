/*
 * Resolves a port's device name from the program's stored choice, else the environment, else the
 * caller's default; the first source that is set wins, even when empty.
 */
#include "serial/hardware/hosted/device_choice.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace hosted {

namespace {

// No value defers to the environment; an empty string is still a choice, meaning no device.
std::optional<std::string> chosen[2]; // by choose_device

} // namespace

int16_t choose_device(int16_t com, const char* device) {
    if (com != 1 && com != 2) {
        return 1;
    }
    if (device == nullptr) {
        chosen[com - 1].reset();
    } else {
        chosen[com - 1] = device;
    }
    return 0;
}

DeviceChoice chosen_device(int com, const char* default_device) {
    size_t index = static_cast<size_t>(com - 1);
    if (chosen[index]) {
        if (chosen[index]->empty()) {
            return {"", "no device (set empty by the program)"};
        }
        return {*chosen[index], ""};
    }
    // Looked up afresh on each call that gets here; com 2 reads TOLLSPOT_COM2.
    std::string variable = "TOLLSPOT_COM" + std::to_string(com);
    const char* configured = std::getenv(variable.c_str());
    if (configured == nullptr) {
        return {default_device, ""};
    }
    if (*configured == '\0') {
        return {"", "no device (" + variable + " is empty)"};
    }
    return {configured, ""};
}

} // namespace hosted
