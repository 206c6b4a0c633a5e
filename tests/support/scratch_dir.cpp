#include "support/scratch_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace testing_support {

namespace {

// The log keeps at most 63 characters of a path, so the directory must
// leave room for a file name: a build folder nested too deep gives way to
// /tmp.
constexpr size_t LONGEST_BASE = 36;

std::string base_directory() {
    const char* from_ctest = std::getenv("TOLLSPOT_TEST_TMP");
    if (from_ctest != nullptr && *from_ctest != '\0' &&
        std::string(from_ctest).size() <= LONGEST_BASE) {
        std::error_code ignored;
        std::filesystem::create_directories(from_ctest, ignored);
        if (std::filesystem::is_directory(from_ctest)) {
            return from_ctest;
        }
    }
    return "/tmp";
}

} // namespace

ScratchDir::ScratchDir() {
    std::string pattern = base_directory() + "/ts-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) {
        throw std::runtime_error("cannot make a scratch directory from " + pattern);
    }
    path_ = name.data();
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    // Undo any permission changes a test made, then remove everything.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDir::file(const std::string& name) const {
    return path_ + "/" + name;
}

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool file_exists(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace testing_support
