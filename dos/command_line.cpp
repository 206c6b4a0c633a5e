#include "dos/command_line.h"

static int is_separator(char c) {
    return c == ' ' || c == '\t';
}

int16_t split_command_line(char* line, char** words, int16_t max_words) {
    int16_t count = 0;
    char* read = line;
    while (*read != '\0') {
        while (is_separator(*read)) {
            ++read;
        }
        if (*read == '\0') {
            break;
        }
        // Build the word in place; quotes are dropped, so the write
        // position can only lag behind the read position.
        char* start = read;
        char* write = read;
        int quoted = 0;
        while (*read != '\0' && (quoted || !is_separator(*read))) {
            if (*read == '"') {
                quoted = !quoted;
            } else {
                *write++ = *read;
            }
            ++read;
        }
        if (*read != '\0') {
            ++read; // step over the separator that ended the word
        }
        *write = '\0';
        if (write == start) {
            continue; // "" alone: no word
        }
        if (count < max_words) {
            words[count] = start;
        }
        ++count;
    }
    return count;
}
