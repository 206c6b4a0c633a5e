/*
 * Tests a name for COM, in either case, followed by nothing but digits, and puts the device prefix
 * before a name that passes.
 */
#include "windows/line/com_name.h"

#include <cctype>

namespace com_line {

namespace {

bool bare_com_name(const std::string& name) {
    // The size test comes first to keep the three indexes in range; "COM" alone fails it, having
    // no digit.
    if (name.size() < 4 || std::toupper(static_cast<unsigned char>(name[0])) != 'C' ||
        std::toupper(static_cast<unsigned char>(name[1])) != 'O' ||
        std::toupper(static_cast<unsigned char>(name[2])) != 'M') {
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

std::string com_path(const std::string& name) {
    return bare_com_name(name) ? "\\\\.\\" + name : name;
}

} // namespace com_line
