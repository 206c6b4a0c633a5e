#include "windows/line/com_name.h"

#include <cctype>
#include <cstdlib>

namespace com_line {

namespace {

bool bare_com_name(const std::string& name) {
    if (name.size() < 4 || (name[0] != 'C' && name[0] != 'c') || (name[1] != 'O' && name[1] != 'o') ||
        (name[2] != 'M' && name[2] != 'm')) {
        return false;
    }
    for (size_t i = 3; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) {
            return false;
        }
    }
    return true;
}

} // namespace

ComName com_name(int com) {
    std::string variable = "TOLLSPOT_COM" + std::to_string(com);
    const char* configured = std::getenv(variable.c_str());
    std::string name = configured != nullptr ? configured : "COM" + std::to_string(com);
    if (name.empty()) {
        return {"", "", "no device (" + variable + " is empty)"};
    }
    return {name, bare_com_name(name) ? "\\\\.\\" + name : name, ""};
}

} // namespace com_line
