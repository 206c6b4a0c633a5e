// The receive ring buffer: filled by the receive handler, emptied by the
// main flow. What a platform may ask about it goes through the functions
// below, never through the indices.
#include "serial/driver_state.h"

uint8_t rx_buffer[RX_BUFFER_SIZE];
volatile uint16_t rx_head = 0;
volatile uint16_t rx_tail = 0;

uint16_t serial_rx_waiting() {
    return static_cast<uint16_t>((rx_head - rx_tail) & RX_INDEX_MASK);
}

uint16_t serial_rx_room() {
    return static_cast<uint16_t>(RX_BUFFER_SIZE - 1u - serial_rx_waiting());
}

void serial_rx_ring_reset() {
    rx_head = 0;
    rx_tail = 0;
    for (uint16_t i = 0; i < RX_BUFFER_SIZE; ++i) {
        rx_buffer[i] = 0;
    }
}
