// Formatted console output of our own, the same bytes on every platform.
// Understands %c %s %d %u %x %ld %lu %lx and %%; no widths or flags.
// Each call formats into a small buffer and writes it straight out.
#pragma once

#include <stdarg.h>
#include <stdint.h>

void con_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void con_eprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void con_vprintf(int16_t handle, const char* format, va_list args);
