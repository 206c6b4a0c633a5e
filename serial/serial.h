// The serial port driver: one 8250/16450 UART (COM1 or COM2) with an
// interrupt-driven 16 KB receive ring buffer, polled transmit with CTS
// handshake, and modem line control and status.
//
// The driver serves one port at a time. Its state is module-level, in
// serial/driver_state.h, which only the driver itself, its tests and the
// benchmarks include: a client or a platform asks through the functions
// below. Register access goes through the hardware access layer
// (serial/hardware/hal.h).
#pragma once

#include <stdint.h>

enum {
    PARITY_NONE = 0x00,
    PARITY_ODD = 0x08,
    PARITY_EVEN = 0x18,
};

// A received byte is 0..255; NO_BYTE when none is waiting.
enum { NO_BYTE = -1 };

// The receive ring's size; it holds one byte less (see serial_rx_room).
#define RX_BUFFER_SIZE 16384u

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

// Without a selected port nothing below touches a register (base + n
// would be the DMA controller's ports on a PC): serial_putc returns 1,
// serial_carrier and serial_ringing 0, and the others do nothing,
// serial_start included (it then hooks no vector).

// What a platform may know of the receive buffer: how many bytes wait in
// it, and how many more it can take before it is full (16383 in all).
// Safe to call at any time from the main flow. A byte that arrives into a
// full buffer is kept and the unread ones are lost, with one overflow
// report due (serial/driver_state.h says why).
uint16_t serial_rx_waiting();
uint16_t serial_rx_room();

// Puts the driver's whole state back as at program start (no port
// selected, buffer empty and zeroed, nothing hooked or saved), for a
// test that runs many programs in one process. Touches no register.
void serial_reset();

// Port setup.
int16_t serial_select_port(int16_t port);
int16_t serial_set_baud(int32_t rate);
int16_t serial_set_format(int16_t parity, int16_t data_bits, int16_t stop_bits);
int16_t serial_open(int16_t com_port, int32_t baud_rate, int16_t parity, int16_t data_bits,
                    int16_t stop_bits);
void serial_start();
void serial_hook_vectors();
void serial_enable_interrupts();

// Receive path. The port arguments of serial_drain and serial_puts (and
// of the timed waits in trace/trace.h) play no part: the driver serves
// the one port it has open. They let a call name the port its caller
// means, and keep the calls the same for a driver that serves more.
void serial_isr();
// The next received byte, or NO_BYTE. It first makes one pending overflow
// report, if there is one: never more, so a loop around it comes round
// after at most one line of output however fast bytes arrive; later
// reports wait for later calls.
int16_t serial_getc();
// Takes every byte waiting, printing each when echo is non-zero.
void serial_drain(int16_t port, uint8_t echo);
// Prints "Buffer overflow in serial!" (with BEL) for every report still
// pending. serial_disable_interrupts calls it once no more bytes can
// arrive, so that no report is lost when the port is closed.
void serial_report_overflows();

// Transmit and modem status.
int16_t serial_putc(uint8_t byte);
void serial_puts(int16_t port, const char* text);
int16_t serial_carrier();
int16_t serial_ringing();

// Taking the port down. A client calls one of the first two; the rest are
// their steps, and the last is the platform's.
//
//   serial_close(keep_lines)   the end of a session, before the next
//       serial_open or the program's end: the port's interrupt off, the
//       pending overflow reports printed, DTR and RTS dropped (keep_lines
//       0: the modem hangs up) or left as they are (non-zero: the call
//       stays up for the next program), RTS raised again, the vectors
//       given back. serial_shutdown is the same.
//   serial_still_online()      for a program that ends with the call up:
//       reception stops and "Still online." goes to standard error, the
//       lines stay up and the handler stays on the vectors (the exit
//       path gives them back).
//   serial_disable_interrupts()  reception stops (the port's interrupt
//       and the controller's line masked); the lines and vectors are left.
//   serial_stop(keep_lines)    the same, then the lines dropped or kept.
//   serial_unhook_vectors()    the vectors given back their saved handlers.
//   serial_release_at_exit()   a platform's exit path, whatever the client
//       did: if our handler is still installed (the port was left open, or
//       stopped with serial_still_online), turn the port's interrupt off and
//       give both vectors back, so the program never ends with a vector
//       leading into memory it gives back. The modem lines are left as they
//       are.
void serial_close(int16_t keep_lines);
void serial_shutdown(int16_t keep_lines);
void serial_still_online();
void serial_disable_interrupts();
void serial_stop(int16_t keep_lines);
void serial_unhook_vectors();
void serial_release_at_exit();

// The modem lines, by hand.
void serial_set_dtr(int16_t raise);
void serial_set_rts(int16_t raise);

// Non-zero while our handler is installed on vector 0x0B or 0x0C.
int16_t serial_vectors_hooked();
