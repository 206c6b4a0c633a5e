// The serial driver's module-level state, for the driver's own files, its
// tests and the benchmarks, which include it by name. Clients and
// platforms use the functions of serial/serial.h instead.
#pragma once

#include <stdint.h>

#include "serial/hardware/hal.h"
#include "serial/serial.h"

#define RX_INDEX_MASK (RX_BUFFER_SIZE - 1u)

// The selected UART's first register; 0 while no port is selected.
extern uint16_t port_base;

// The receive ring, shared with the receive interrupt handler. The
// handler is the only writer of rx_head; the main flow the only writer of
// rx_tail. Each index changes by a single store of its wrapped value, so
// neither side locks. volatile is enough on every platform: on DOS the
// handler is a real interrupt, and no platform runs it on another thread
// (on Linux the hardware layer runs it in the main flow when bytes
// arrive).
extern uint8_t rx_buffer[RX_BUFFER_SIZE];
extern volatile uint16_t rx_head;
extern volatile uint16_t rx_tail;
// Bytes that arrived into a full buffer (a wrapping count); the main flow
// turns each into an overflow report.
//
// A full buffer (16383 unread bytes) takes the next byte all the same:
// the buffer then reads as empty, the unread bytes are lost and the byte
// after is the next one serial_getc returns. A flood faster than the
// client takes bytes therefore costs one report per 16384 bytes it brings
// beyond what was taken, and what is kept is the newest bytes in order.
// (An earlier rule kept the unread bytes and dropped the newcomer. It was
// withdrawn: once the buffer is full every byte of a flood became a report,
// and printing each takes longer than the next byte takes to arrive on a
// real PC, so the loop that reads the buffer never got back to its clock;
// and a RING at the end of a burst, which is what a watcher of the line
// needs, was among the dropped bytes.)
extern volatile uint16_t rx_overflows;
extern uint16_t rx_overflows_reported; // main flow only
extern hw_vector saved_vector_0b;
extern hw_vector saved_vector_0c;
// Set once a first hooking filled the saved vectors, and while our handler
// is on the vectors.
extern int16_t vectors_saved;
extern int16_t vectors_hooked;

// The parts of serial_reset, each next to the state it puts back.
void serial_rx_ring_reset();
void serial_reset_overflows();
void serial_reset_vectors();
