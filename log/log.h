// The levelled diagnostic log: each message goes to standard output, to an
// appended log file, to both or nowhere, by its level and two thresholds.
#pragma once

#include <stdint.h>

#define LOG_NAME_SIZE 64

// A message goes to the file when its level <= log_file_level (and a file
// is set), and to the screen when its level <= log_screen_level. Clients
// assign these directly.
extern int16_t log_file_level;
extern int16_t log_screen_level;
extern char log_file_name[LOG_NAME_SIZE];

// 0: the file can be opened (created when missing) and is now the log
// file; 1: it cannot, or the path is longer than 63 characters, and the
// earlier name stays in force.
int16_t log_open(const char* path);
// The thresholds and the file name as at program start, for a test that
// runs many programs in one process.
void log_reset();
void log_text(int16_t level, const char* text);
void log_value(int16_t level, const char* text, int32_t value);
