// Platform services the portable core needs. Each platform (sim/, dos/,
// linux/) implements these; the core never reaches the system otherwise.
#pragma once

#include <stddef.h>
#include <stdint.h>

enum {
    CONSOLE_STDOUT = 1,
    CONSOLE_STDERR = 2,
};

// Console output, unbuffered: the bytes are on their way when this returns.
// Text mode: a platform whose console wants CR LF turns each LF into CR LF.
void platform_write(int16_t handle, const char* data, uint16_t length);

// Key test: non-zero when a key code is waiting, without taking it.
int16_t platform_key_waiting();
// Non-zero once the program has been asked from outside to stop (a
// signal on Linux; never on DOS, where Ctrl-C comes as a key, nor on the
// simulated PC unless a test asks). The ring wait then ends at its next
// pass as by a key that aborts the callout, without the key's line: the
// platform says why, after its clean-up.
int16_t platform_break_requested();

// Key read without echo. A key without a character of its own (cursor,
// function keys) gives two codes, 0 first. Only called after the key test
// said a code is waiting.
uint8_t platform_key_read();

// The calendar clock: system date and time as whole seconds (only
// differences between readings matter).
int32_t platform_calendar_seconds();
// The tick clock: PC timer ticks (about 18.2065 a second) since program
// start; never decreases during a run, midnight included.
int32_t platform_ticks();
// The PC timer's rate: TICKS_PER_DAY ticks in 24 hours (the BIOS counter
// wraps to 0 there), in lowest terms TIMER_PERIOD_TICKS every
// TIMER_PERIOD_SECONDS.
constexpr uint32_t TICKS_PER_DAY = 0x1800B0; // 1573040
constexpr uint32_t TIMER_PERIOD_TICKS = 19663;
constexpr uint32_t TIMER_PERIOD_SECONDS = 1080;
static_assert(TICKS_PER_DAY / TIMER_PERIOD_TICKS == 86400 / TIMER_PERIOD_SECONDS &&
                  TICKS_PER_DAY % TIMER_PERIOD_TICKS == 0,
              "the timer's period is a whole part of a day");

// Files, binary, for the diagnostic log. open_append opens for reading and
// appending, creating the file empty when missing and never truncating it;
// it returns a handle >= 0, or -1 when the file cannot be opened.
int16_t platform_file_open_append(const char* path);
void platform_file_seek_end(int16_t file);
void platform_file_write(int16_t file, const char* data, uint16_t length);
void platform_file_close(int16_t file);

// Heap, used for trace nodes only. Returns 0 when exhausted.
void* platform_alloc(uint16_t size);
void platform_free(void* block);
