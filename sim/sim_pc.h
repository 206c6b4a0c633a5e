// The simulated PC behind the sim build: the shared PC board (two 8250s,
// an 8259, the processor's interrupt flag, a vector table, the BIOS
// table, wired as a real PC: serial/hardware/board/pc_board.h describes
// how), virtual clocks, a scripted keyboard, a captured console and a
// heap that can be made to run out. Deterministic: virtual time advances
// by a fixed step at every clock reading, so a 7-second wait takes
// milliseconds of real time and never depends on this machine's speed.
//
// Everything the program does to the machine is recorded on one timeline.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "serial/hardware/hal.h"
#include "serial/hardware/model/uart_8250.h"
#include "serial/hardware/board/pc_board.h"
#include "serial/hardware/board/standard_pc.h"

namespace sim {

enum class EventKind {
    PortRead,      // port, value, interrupts_enabled
    PortWrite,     // port, value, interrupts_enabled
    InterruptsOff, // interrupts_off() called
    InterruptsOn,  // interrupts_on() called
    VectorSet,     // vector, handler
    InterruptTaken,// vector: the hardware entered the handler of that vector
    Stdout,        // text: the bytes of one console write
    Stderr,        // text
    KeyRead,       // value: the code read
};

struct Event {
    EventKind kind;
    uint16_t port = 0;
    uint8_t value = 0;
    uint8_t vector = 0;
    hw_vector handler = 0;
    bool interrupts_enabled = false; // the processor's flag at that moment
    std::string text;
    int64_t time_us = 0;             // virtual time
};

using board::UartSlot; // a UART at its base, on its IRQ line

struct Config {
    // The standard PC as at boot (serial/hardware/board/standard_pc.h).
    std::vector<UartSlot> uarts = board::standard_uarts();
    uint16_t bios_com1 = board::STANDARD_COM1.base;
    uint16_t bios_com2 = board::STANDARD_COM2.base;
    uint8_t pic_mask = board::BOOT_PIC_MASK;
    int64_t clock_step_us = 1000;            // each clock reading advances this
    int64_t console_write_us = 0;            // each console write takes this long
    int32_t calendar_start = 45000;          // calendar seconds at time 0
    int64_t start_offset_us = 0;             // time 0 lies this far into that second
    int32_t ticks_start = 0;                 // tick clock at time 0
};

// A fresh machine: empty timeline, console and keyboard; interrupt flag
// on; every vector holds a distinct BIOS value (bios_vector(n)); heap
// unlimited. The core's own module state is the program's, not the
// machine's: tests put it back with tests/support/program_state.h.
void reset(const Config& config = Config{});

// The UART at a base (must exist in the config).
model::Uart8250& uart(uint16_t base);
// Every byte the UART at a base has sent, in order.
const std::vector<uint8_t>& transmitted(uint16_t base = board::STANDARD_COM2.base);

void set_bios_word(int com, uint16_t base);
uint8_t pic_mask();
bool interrupts_enabled();
hw_vector vector(uint8_t number);
hw_vector bios_vector(uint8_t number); // what reset() installed
// The board's pulse_irq (serial/hardware/board/pc_board.h): a line with
// no UART behind it raised and dropped.
void pulse_irq(uint8_t irq);
// The 8259's request register (bit n: IRQn rose, is still up and was not
// yet taken) and the highest-priority line in service (taken, no end of
// interrupt yet; -1 when none). Reading them here leaves nothing on the
// timeline.
uint8_t pic_requests();
int in_service_irq();

// Line-side script on virtual time. Bytes scheduled at `at_seconds`
// arrive `spacing_us` apart (default: about one byte time at 19200 bps).
void receive_at(double at_seconds, const std::string& bytes,
                uint16_t base = board::STANDARD_COM2.base, int64_t spacing_us = 520);
// Bytes arriving now, one after another with no time between them: while
// interrupts are served each is taken by the handler before the next;
// otherwise the second one overruns.
void receive_now(const std::string& bytes, uint16_t base = board::STANDARD_COM2.base);

// Keyboard script. A key is one or two codes (0 first for a key without
// a character of its own).
void key_at(double at_seconds, std::vector<uint8_t> codes);
void key_now(std::vector<uint8_t> codes);
size_t keys_waiting(); // codes typed and not yet read
// From `at_seconds` on, the platform reports that the program was asked
// to stop from outside (as a signal does on Linux).
void request_break_at(double at_seconds);

// Called before every port read the program makes (a test can change
// modem status at a chosen read); empty to remove.
void on_port_read(std::function<void(uint16_t port)> hook);
// Called after every port write the program makes, once the write has
// taken effect (a test can make bytes arrive the moment DTR goes up);
// empty to remove.
void on_port_write(std::function<void(uint16_t port, uint8_t value)> hook);

// Clocks.
int64_t now_us();
void set_clock_step_us(int64_t step);
int32_t ticks_now();    // what the tick clock reads now, without advancing
int32_t calendar_now(); // likewise for the calendar clock
// Readings the program has made so far, newest last.
const std::vector<int32_t>& tick_readings();
const std::vector<int32_t>& calendar_readings();

// Console.
std::string stdout_text();
std::string stderr_text();

// Heap.
void heap_fail_after(int allocations); // -1: never fail
int heap_blocks_in_use();

// Timeline.
const std::vector<Event>& timeline();
void clear_timeline();
std::string describe(const Event& event);

// Runs the command's entry with these words (word 0 the program's name),
// then the platform's exit path (which gives the vectors back if the
// program left them hooked). Returns the exit status.
int run_command(const std::vector<std::string>& words);

} // namespace sim
