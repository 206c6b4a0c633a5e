// The serial port driver: one 8250/16450 UART (COM1 or COM2) with an
// interrupt-driven 16 KB receive ring buffer, polled transmit with CTS
// handshake, and modem line control and status.
//
// All state is global and the driver serves one port at a time. Register
// access goes through the hardware access layer (serial/hardware/hal.h).
#pragma once

#include <stdint.h>

#include "serial/hardware/hal.h"

enum {
    PARITY_NONE = 0x00,
    PARITY_ODD = 0x08,
    PARITY_EVEN = 0x18,
};

// A received byte is 0..255; NO_BYTE when none is waiting.
enum { NO_BYTE = -1 };

#define RX_BUFFER_SIZE 16384u
#define RX_INDEX_MASK (RX_BUFFER_SIZE - 1u)

// Most status reads each transmit wait makes before giving up.
#define TX_POLL_LIMIT 65535ul

// Port parameters. The rate is carried in 32 bits so that 38400, 57600 and
// 115200 can be given; the other fields are 16-bit as the line needs.
struct LineSettings {
    int16_t com_port;
    int32_t baud_rate;
    int16_t parity;
    int16_t data_bits;
    int16_t stop_bits;
};

// Module state, shared with the receive interrupt handler. The handler is
// the only writer of rx_head; the main flow the only writer of rx_tail.
// Each index changes by a single store of its wrapped value, so neither
// side locks. volatile is enough on every platform: on DOS the handler is
// a real interrupt, and no platform runs it on another thread (on Linux
// the hardware layer runs it in the main flow when bytes arrive).
extern uint16_t port_base;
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

// Without a selected port (port_base 0) nothing below touches a register
// (base + n would be the DMA controller's ports on a PC): serial_putc
// returns 1, serial_carrier and serial_ringing 0, and the others do
// nothing, serial_start included (it then hooks no vector).

// What a platform may know of the receive buffer: how many bytes wait in
// it, and how many more it can take before it is full (16383 in all).
// Safe to call at any time from the main flow.
uint16_t serial_rx_waiting();
uint16_t serial_rx_room();

// Puts the driver's whole state back as at program start (no port
// selected, buffer empty and zeroed, nothing hooked or saved), for a
// test that runs many programs in one process. Touches no register.
void serial_reset();
// The parts of serial_reset, each next to the state it puts back.
void serial_rx_ring_reset();
void serial_reset_overflows();
void serial_reset_vectors();

// Port setup.
int16_t serial_select_port(int16_t port);
int16_t serial_set_baud(int32_t rate);
int16_t serial_set_format(int16_t parity, int16_t data_bits, int16_t stop_bits);
int16_t serial_open(int16_t com_port, int32_t baud_rate, int16_t parity, int16_t data_bits,
                    int16_t stop_bits);
void serial_start();
void serial_hook_vectors();
void serial_enable_interrupts();

// Receive path.
void serial_isr();
int16_t serial_getc();
void serial_drain(int16_t port, uint8_t echo);
// serial_getc first makes one pending overflow report, if there is one:
// never more, so a loop around it comes round after at most one line of
// output however fast bytes arrive; later reports wait for later calls.
//
// Prints "Buffer overflow in serial!" (with BEL) for every report still
// pending. serial_disable_interrupts calls it once no more bytes can
// arrive, so that no report is lost when the port is closed.
void serial_report_overflows();

// Transmit and modem status.
int16_t serial_putc(uint8_t byte);
void serial_puts(int16_t port, const char* text);
int16_t serial_carrier();
int16_t serial_ringing();
void serial_still_online();

// Shutdown and modem lines.
void serial_disable_interrupts();
void serial_stop(int16_t keep_lines);
void serial_unhook_vectors();
void serial_shutdown(int16_t keep_lines);
void serial_close(int16_t keep_lines);
void serial_set_dtr(int16_t raise);
void serial_set_rts(int16_t raise);

// Non-zero while our handler is installed on vector 0x0B or 0x0C.
int16_t serial_vectors_hooked();
// For a platform's exit path: if our handler is still installed (the port
// was left open, or stopped with serial_still_online), turn the port's
// interrupt off and give both vectors back their saved handlers, so the
// program never ends with a vector leading into memory it gives back.
// The modem lines are left as they are.
void serial_release_at_exit();
