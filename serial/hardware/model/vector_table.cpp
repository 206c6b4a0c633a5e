// Vector values: BIOS handlers and tokens for the program's routines.
#include "serial/hardware/model/vector_table.h"

#include <cstddef>

namespace model {

namespace {
constexpr hw_vector BIOS_HANDLERS = 0xF000FE00u; // F000:FE00 + n, one per vector
constexpr hw_vector TOKEN_BASE = 0x10000000u;
constexpr hw_vector TOKEN_STEP = 0x10u;
} // namespace

VectorTable::VectorTable() {
    for (int n = 0; n < 256; ++n) {
        vectors_[n] = bios_value(static_cast<uint8_t>(n));
    }
}

hw_vector VectorTable::bios_value(uint8_t number) {
    return BIOS_HANDLERS + number;
}

// Routines are only ever appended, which keeps earlier tokens valid. The first gets 0x10000010,
// the second 0x10000020.
hw_vector VectorTable::vector_of(isr_routine routine) {
    std::size_t i = 0;
    while (i < routines_.size() && routines_[i] != routine) {
        ++i;
    }
    if (i == routines_.size()) {
        routines_.push_back(routine);
    }
    return TOKEN_BASE + static_cast<hw_vector>(i + 1) * TOKEN_STEP;
}

isr_routine VectorTable::routine_of(hw_vector value) const {
    // Refusing TOKEN_BASE itself keeps index at 1 or more, so index - 1 below is a valid
    // subscript.
    if (value <= TOKEN_BASE || (value - TOKEN_BASE) % TOKEN_STEP != 0) {
        return nullptr;
    }
    hw_vector index = (value - TOKEN_BASE) / TOKEN_STEP;
    // The upper bound also turns away BIOS values that are multiples of 16: 0xF000FE10 gives index
    // 0xE000FE1, far beyond the list.
    return index <= routines_.size() ? routines_[index - 1] : nullptr;
}

} // namespace model
