// The character index of the matcher: for every character value, the
// places in the watched texts where it stands. Private to trace/.
#pragma once

#include <stdint.h>

#include "trace/trace.h"

// One character of one text: an entry in the list of its character value.
// The entries of a text lie behind its node, in text order, in the node's
// own heap block.
struct TraceLink {
    TraceLink* next;
    TraceLink** back; // the pointer that points here; null when unlinked
    uint8_t offset;   // where in the text the character stands
    char before;      // the text's character before it (none at offset 0)
};

// How many traces in the list have their flag set, so that a query on a
// list with nothing hit (the common case, asked on every pass of a wait)
// needs no walk. Kept by trace_mark_hit and by the list's removals.
extern uint16_t traces_hit;

// Set by trace_add: the front of the list holds traces trace_feed has not
// yet searched for in full.
extern uint8_t traces_unsearched;

// Sets the node's flag, counting it once.
static inline void trace_mark_hit(TraceNode* node) {
    if (node->hit == 0) {
        node->hit = 1;
        ++traces_hit;
    }
}

// The size of the heap block for a node whose text has `length` characters.
uint16_t trace_block_size(uint8_t length);
// Links the node's characters into the index; its text and length are set.
void trace_index_insert(TraceNode* node);
// Takes whatever of the node's characters is still linked out of the index.
void trace_index_remove(TraceNode* node);
