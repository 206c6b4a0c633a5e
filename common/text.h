// The few string helpers the core needs; the DOS build has no C library.
#pragma once

#include <stddef.h>
#include <stdint.h>

size_t text_length(const char* text);
// Non-zero when the two texts are equal byte for byte.
int text_equal(const char* a, const char* b);
// Non-zero when `needle` occurs anywhere in `haystack` (an empty needle
// occurs everywhere).
int text_contains(const char* haystack, const char* needle);
// Copies `source` with its NUL into `dest`, which holds `capacity` bytes.
// Returns 0, or 1 (and copies nothing) when it does not fit.
int text_copy(char* dest, size_t capacity, const char* source);
// Writes the signed decimal form of `value` (no leading zeros, '-' for a
// negative value) with a NUL into `out`, which holds at least 12 bytes.
// Returns the number of characters written, without the NUL.
int text_from_long(char* out, int32_t value);
