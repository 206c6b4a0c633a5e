// What the DOS start-up code and the DOS platform services share.
#pragma once

#include <stdint.h>

// The program's own entry (TOLLSPOT.COM and each helper program define
// one). argv[0] is the program's path. Returns the exit status.
int16_t dos_program(int16_t argc, char** argv);

// Set up by the start-up code before dos_program runs.
void dos_heap_init(uint8_t* start, uint8_t* end);
// The tick clock's start, and the calendar clock's first reading.
void dos_ticks_init();
void dos_break_handlers_install();

// Set by our int 23h handler when DOS reports a console break; the key
// test reports it as a waiting key, the key read as code 3 (Ctrl-C).
extern "C" volatile uint8_t dos_break_pending;
// Set while DOS has said "no key" on the console and nothing has been read
// since, so that int 16h may answer the key test for it; the int 23h
// handler clears it, as DOS must then be asked.
extern "C" volatile uint8_t dos_console_quiet;
