// The standard PC's serial layout, the one table of it: COM1 at 0x3F8 on
// IRQ4, COM2 at 0x2F8 on IRQ3, and the 8259's mask as the BIOS leaves it
// at boot (IRQ3, IRQ4, IRQ5 and IRQ7 masked). The simulated PC starts
// from it, the Linux board is it, and the examples and tests name their
// ports by it.
#pragma once

#include <cstdint>
#include <vector>

#include "serial/hardware/board/pc_board.h"
#include "serial/hardware/registers.h"

namespace board {

inline constexpr UartSlot STANDARD_COM1{COM1_STANDARD_BASE, 4};
inline constexpr UartSlot STANDARD_COM2{COM2_STANDARD_BASE, 3};
inline constexpr uint8_t BOOT_PIC_MASK = 0xB8;

inline std::vector<UartSlot> standard_uarts() {
    return {STANDARD_COM1, STANDARD_COM2};
}

} // namespace board
