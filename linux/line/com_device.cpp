#include "linux/line/com_device.h"

#include <stdlib.h>

#include <optional>

#include "linux/line/com_device_choice.h"

namespace {

const char* const DEFAULT_DEVICES[2] = {"/dev/ttyS0", "/dev/ttyS1"};
std::optional<std::string> chosen[2]; // by posix_set_com_device

bool relative_on_purpose(const std::string& name) {
    return name.rfind("./", 0) == 0 || name.rfind("../", 0) == 0;
}

} // namespace

int16_t posix_set_com_device(int16_t com, const char* device) {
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

namespace tty_line {

std::string device_path(const std::string& name) {
    if (name.empty() || name[0] == '/' || relative_on_purpose(name)) {
        return name;
    }
    return "/dev/" + name;
}

ComDevice com_device(int com) {
    size_t index = static_cast<size_t>(com - 1);
    if (chosen[index]) {
        if (chosen[index]->empty()) {
            return {"", "no device (set empty by the program)"};
        }
        return {device_path(*chosen[index]), ""};
    }
    std::string variable = "TOLLSPOT_COM" + std::to_string(com);
    const char* configured = getenv(variable.c_str());
    if (configured == nullptr) {
        return {DEFAULT_DEVICES[index], ""};
    }
    if (*configured == '\0') {
        return {"", "no device (" + variable + " is empty)"};
    }
    return {device_path(configured), ""};
}

} // namespace tty_line
