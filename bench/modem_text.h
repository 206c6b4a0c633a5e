// Modem-like received text for the matcher's benchmarks: result codes,
// caller-ID lines and runs of random bytes from the same small alphabet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// `length` characters, the same for the same seed.
std::string modem_text(size_t length, uint32_t seed);

// `count` texts in the stream's own alphabet that never occur in either
// window while `text` is fed twice over.
std::vector<std::string> texts_never_found(const std::string& text, size_t count);
// `count` distinct texts that occur early in `text`.
std::vector<std::string> texts_found_early(const std::string& text, size_t count);

} // namespace bench
