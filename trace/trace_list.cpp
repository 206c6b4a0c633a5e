// The list of watched texts: adding, removing, listing and querying.
// Matching is trace_match.cpp's.
#include "trace/trace.h"

#include "common/console.h"
#include "platform/services.h"
#include "common/text.h"
#include "trace/trace_index.h"

TraceNode* trace_head = nullptr;
uint16_t traces_hit = 0;
uint8_t traces_unsearched = 0;

// Unlinked already: out of the index, out of the count, back to the heap.
static void release(TraceNode* node) {
    if (node->hit != 0) {
        --traces_hit;
    }
    trace_index_remove(node);
    platform_free(node);
}

void trace_reset() {
    trace_clear();
    for (uint8_t i = 0; i <= WINDOW_SIZE; ++i) {
        window_a[i] = 0;
        window_b[i] = 0;
    }
    window_a_index = 0;
    window_b_index = WINDOW_SIZE / 2;
    traces_unsearched = 0;
}

static void blank(char* window) {
    for (int i = 0; i < WINDOW_SIZE; ++i) {
        window[i] = ' ';
    }
    window[WINDOW_SIZE] = '\0';
}

int16_t trace_add(const char* text) {
    if (trace_head == nullptr) {
        blank(window_a);
        blank(window_b);
    }
    // A longer text could never stand in a 64-character window, and a cut
    // copy would be hit by its prefix.
    size_t length = text_length(text);
    if (length > TRACE_TEXT_MAX) {
        return 1;
    }
    TraceNode* node = static_cast<TraceNode*>(
        platform_alloc(trace_block_size(static_cast<uint8_t>(length))));
    if (node == nullptr) {
        return 1;
    }
    (void)text_copy(node->text, sizeof node->text, text);
    node->hit = 0;
    node->length = static_cast<uint8_t>(length);
    node->searched = 0;
    trace_index_insert(node);
    node->next = trace_head;
    trace_head = node;
    traces_unsearched = 1;
    return 0;
}

void trace_remove(const char* text, int16_t verbose) {
    TraceNode* previous = nullptr;
    for (TraceNode* node = trace_head; node != nullptr; previous = node, node = node->next) {
        if (!text_equal(node->text, text)) {
            continue;
        }
        if (previous == nullptr) {
            trace_head = node->next;
        } else {
            previous->next = node->next;
        }
        if (verbose != 0) {
            con_printf("Stopping trace for %s\n", node->text);
        }
        release(node);
        return;
    }
}

void trace_list() {
    con_printf("Traces enabled at this time:\n");
    for (TraceNode* node = trace_head; node != nullptr; node = node->next) {
        con_printf("  %s\n", node->text);
    }
    con_printf("  -----\n");
}

void trace_clear() {
    while (trace_head != nullptr) {
        TraceNode* node = trace_head;
        trace_head = node->next;
        release(node);
    }
    // A flag a client cleared by hand left its count behind.
    traces_hit = 0;
}

int16_t trace_hit(const char* text) {
    if (traces_hit == 0) {
        return 0;
    }
    for (TraceNode* node = trace_head; node != nullptr; node = node->next) {
        if (text_equal(node->text, text)) {
            return node->hit;
        }
    }
    return 0;
}
