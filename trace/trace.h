// The trace watcher: watched texts matched against received characters
// through two sliding 64-character windows, and timed waits built on it.
#pragma once

#include <stdint.h>

#define WINDOW_SIZE 64
#define TRACE_TEXT_MAX 64

struct TraceNode {
    char text[TRACE_TEXT_MAX + 1];
    int8_t hit;
    TraceNode* next;
    // The matcher's own: the text's length, and whether a trace_feed has
    // searched both windows for it in full since it was added (until then
    // it stands at the front of the list). Its block holds, behind the
    // node, one entry of the character index per character of the text.
    // The matcher counts on `hit` changing only through trace_feed: a flag
    // a client clears by hand is set again only by text that arrives anew,
    // and one a client sets by hand is not seen by trace_hit, which counts
    // the flags trace_feed has set.
    uint8_t length;
    uint8_t searched;
};

// Newest first.
extern TraceNode* trace_head;
extern char window_a[WINDOW_SIZE + 1];
extern char window_b[WINDOW_SIZE + 1];
extern uint8_t window_a_index;
extern uint8_t window_b_index;

void trace_feed(uint8_t character);
// 0 added; 1 no memory for the node, or a text longer than 64 characters
// (it could never be found in a 64-character window).
int16_t trace_add(const char* text);
void trace_remove(const char* text, int16_t verbose);
void trace_list();
void trace_clear();
// Frees every trace and puts the windows and write positions back as at
// program start, for a test that runs many programs in one process.
void trace_reset();
int16_t trace_hit(const char* text);

// Seconds to tick-clock ticks for the timed waits, at 18.2 a second
// rather than the timer's exact rate (platform/services.h). The deadline is
// computed in double precision on every platform (18.2 as the nearest
// double is a little less than 18.2, so 5 s from start gives start + 91,
// 10 s start + 182) and truncated toward zero; a limit of n seconds has
// passed once the tick clock reads more than the deadline.
#define TICKS_PER_SECOND 18.2

void wait_seconds(int16_t seconds);
int16_t wait_for_traces(int16_t port, int16_t seconds, int16_t echo);
int16_t wait_for_text(int16_t port, const char* text, int16_t seconds, int16_t echo);
int16_t serial_getc_timeout(int16_t port, int16_t seconds);
// The tick-clock deadline of a limit of `seconds` starting at `start`.
int32_t tick_deadline(int32_t start, int16_t seconds);
