// Thin wrappers over the DOS and BIOS calls and the far memory accesses
// the DOS platform needs. The code runs in a .COM: CS = DS = ES = SS, and
// the compiler relies on DS and ES staying so; only FS is used for other
// segments (the compiler never touches it).
#pragma once

#include <stdint.h>

// The 16-bit offset of a near pointer into our segment.
inline uint16_t near_offset(const void* p) {
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p));
}

inline uint16_t our_segment() {
    uint16_t segment;
    asm volatile("movw %%cs, %0" : "=r"(segment));
    return segment;
}

inline uint8_t far_peek8(uint16_t segment, uint16_t offset) {
    uint8_t value;
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%k2), %b0"
                 : "=q"(value)
                 : "r"(segment), "r"(static_cast<uint32_t>(offset))
                 : "memory");
    return value;
}

inline uint16_t far_peek16(uint16_t segment, uint16_t offset) {
    uint16_t value;
    asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%k2), %w0"
                 : "=r"(value)
                 : "r"(segment), "r"(static_cast<uint32_t>(offset))
                 : "memory");
    return value;
}

// A 32-bit BIOS counter that the timer interrupt updates: read with
// interrupts held off so that both halves belong to the same count.
inline uint32_t far_peek32_atomic(uint16_t segment, uint16_t offset) {
    uint32_t value;
    asm volatile("pushfw\n\tcli\n\tmovw %w1, %%fs\n\tmovl %%fs:(%k2), %0\n\tpopfw"
                 : "=r"(value)
                 : "r"(segment), "r"(static_cast<uint32_t>(offset))
                 : "memory");
    return value;
}

inline void far_poke32_atomic(uint16_t segment, uint16_t offset, uint32_t value) {
    asm volatile("pushfw\n\tcli\n\tmovw %w0, %%fs\n\tmovl %2, %%fs:(%k1)\n\tpopfw"
                 :
                 : "r"(segment), "r"(static_cast<uint32_t>(offset)), "r"(value)
                 : "memory");
}

// int 21h with AX (and BX, CX, DX, DS = our segment) set; returns AX and
// whether DOS reported failure with the carry flag.
struct DosResult {
    uint16_t ax;
    bool failed;
};

inline DosResult dos_call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    DosResult result;
    asm volatile("int $0x21"
                 : "=a"(result.ax), "=@ccc"(result.failed), "+b"(bx), "+c"(cx), "+d"(dx)
                 : "a"(ax)
                 : "memory");
    return result;
}

// int 21h for calls that answer in CX and DX (date and time).
struct DosRegisters {
    uint16_t ax, cx, dx;
};

inline DosRegisters dos_call_cx_dx(uint16_t ax) {
    DosRegisters r;
    asm volatile("int $0x21" : "=a"(r.ax), "=c"(r.cx), "=d"(r.dx) : "a"(ax) : "memory");
    return r;
}

[[noreturn]] inline void dos_exit(uint8_t status) {
    asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x4C00u | status)) : "memory");
    __builtin_unreachable();
}
