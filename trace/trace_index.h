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

// The size of the heap block for a node whose text has `length` characters.
uint16_t trace_block_size(uint8_t length);
// Links the node's characters into the index; its text and length are set.
void trace_index_insert(TraceNode* node);
// Takes whatever of the node's characters is still linked out of the index.
void trace_index_remove(TraceNode* node);
