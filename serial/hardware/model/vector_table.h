// The 256 interrupt vectors of a modelled PC. Each starts with a value of
// its own that stands for the BIOS's handler (bios_value); vector_of gives
// a registered routine a token, and routine_of turns a vector's value back
// into the routine it runs, or null for anything else (a BIOS handler).
// Tokens look like far pointers into a program segment; BIOS values lie in
// segment 0xF000, so the two never meet.
#pragma once

#include <vector>

#include "serial/hardware/hal.h"

namespace model {

class VectorTable {
public:
    VectorTable();

    static hw_vector bios_value(uint8_t number);

    hw_vector get(uint8_t number) const { return vectors_[number]; }
    void set(uint8_t number, hw_vector value) { vectors_[number] = value; }

    // One token per routine, the same at every call.
    hw_vector vector_of(isr_routine routine);
    isr_routine routine_of(hw_vector value) const;

private:
    hw_vector vectors_[256];
    std::vector<isr_routine> routines_; // token i + 1 runs routines_[i]
};

} // namespace model
