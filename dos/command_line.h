// Splits a raw command line (the DOS command tail) into argument words:
// words are separated by blanks and tabs; a text in double quotes is one
// word, blanks included; an empty pair of double quotes gives no word.
#pragma once

#include <stdint.h>

// Splits `line` in place (it is modified: words are NUL-terminated inside
// it) and stores up to `max_words` pointers into `words`. The quotes
// themselves are not part of a word; a quote inside a word opens a quoted
// stretch of the same word ("ab"cd is abcd). An unclosed quote runs to
// the end of the line. Returns the number of words found (also those
// beyond max_words, which are not stored).
int16_t split_command_line(char* line, char** words, int16_t max_words);
