/*
 * Works out the program's name from its executable's path on the first call, keeps it in a
 * function static, and puts it before each problem message.
 */
#include "windows/program_name.h"

#include "windows/win32.h"

#include "platform/services.h"

const std::string& program_name() {
    static const std::string name = [] {
        char path[MAX_PATH] = "";
        DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
        std::string base(path, n);
        size_t slash = base.find_last_of("\\/");
        if (slash != std::string::npos) {
            base.erase(0, slash + 1);
        }
        // A leading dot is no extension: ".exe" stays whole.
        size_t dot = base.rfind('.');
        if (dot != std::string::npos && dot > 0) {
            base.erase(dot);
        }
        // If GetModuleFileNameA fails, n is 0 and base arrives here empty.
        return base.empty() ? std::string("program") : base;
    }();
    return name;
}

void say_problem(const std::string& text) {
    std::string line = program_name() + ": " + text + "\n";
    platform_write(CONSOLE_STDERR, line.data(), static_cast<uint16_t>(line.size()));
}
