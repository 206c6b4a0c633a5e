// The driver's one way to the selected UART's registers (offsets and bits
// in serial/hardware/registers.h). Without a selected port (port_base 0)
// a read gives 0 and a write does nothing: base + n would be the DMA
// controller's ports on a PC.
#pragma once

#include "serial/hardware/hal.h"
#include "serial/hardware/registers.h"
#include "serial/driver_state.h"

static inline uint8_t uart_read(uint8_t reg) {
    return port_base != 0 ? port_in(static_cast<uint16_t>(port_base + reg)) : 0;
}

static inline void uart_write(uint8_t reg, uint8_t value) {
    if (port_base != 0) {
        port_out(static_cast<uint16_t>(port_base + reg), value);
    }
}

static inline int16_t port_selected() {
    return port_base != 0;
}
