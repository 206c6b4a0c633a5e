/*
 * Stores a client's device choice in the hosted layer and reads it back with a default, as a path.
 */
#include "linux/line/com_device.h"

#include "linux/line/com_device_choice.h"
#include "serial/hardware/hosted/device_choice.h"

namespace {

const char* const DEFAULT_DEVICES[2] = {"/dev/ttyS0", "/dev/ttyS1"};

bool relative_on_purpose(const std::string& name) {
    return name.rfind("./", 0) == 0 || name.rfind("../", 0) == 0;
}

} // namespace

int16_t posix_set_com_device(int16_t com, const char* device) {
    return hosted::choose_device(com, device);
}

namespace tty_line {

std::string device_path(const std::string& name) {
    // Empty stays empty: with the prefix it would no longer mean "no device".
    if (name.empty() || name[0] == '/' || relative_on_purpose(name)) {
        return name;
    }
    return "/dev/" + name;
}

hosted::DeviceChoice com_device(int com) {
    // Needs com to be 1 or 2, as com - 1 indexes the defaults.
    hosted::DeviceChoice choice = hosted::chosen_device(com, DEFAULT_DEVICES[com - 1]);
    choice.device = device_path(choice.device);
    return choice;
}

} // namespace tty_line
