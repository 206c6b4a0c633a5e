// The BIOS data area, segment 0x40: what the DOS platform and its helper
// programs read and write there.
#pragma once

#include <stdint.h>

constexpr uint16_t BIOS_SEGMENT = 0x40;
constexpr uint16_t BIOS_COM_BASES = 0x00;     // a word per port, COM1's first
constexpr uint16_t BIOS_TICK_COUNT = 0x6C;    // 32 bits, ticks since midnight
constexpr uint16_t BIOS_KEYBOARD_FLAGS_3 = 0x96; // bit 4: an enhanced keyboard
