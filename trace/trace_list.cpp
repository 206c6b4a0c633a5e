// The list of watched texts and the two sliding match windows.
//
// Each received character is written into two 64-character windows whose
// write positions stay 32 apart. A window is searched as one string in
// storage order, so a text is found only where it does not straddle the
// window's end; with two windows half a turn apart, one of them always
// holds the last 33 characters in arrival order.
#include "trace/trace.h"

#include "platform/console.h"
#include "platform/services.h"
#include "platform/text.h"

TraceNode* trace_head = nullptr;
char window_a[WINDOW_SIZE + 1];
char window_b[WINDOW_SIZE + 1];
uint8_t window_a_index = 0;
uint8_t window_b_index = WINDOW_SIZE / 2;

void trace_reset() {
    trace_clear();
    for (uint8_t i = 0; i <= WINDOW_SIZE; ++i) {
        window_a[i] = 0;
        window_b[i] = 0;
    }
    window_a_index = 0;
    window_b_index = WINDOW_SIZE / 2;
}

static void store(char* window, uint8_t& index, char character) {
    window[index] = character;
    index = static_cast<uint8_t>((index + 1u) % WINDOW_SIZE);
}

void trace_feed(uint8_t character) {
    if (character == 0) {
        return; // neither stored nor matched, nor a separator
    }
    store(window_a, window_a_index, static_cast<char>(character));
    store(window_b, window_b_index, static_cast<char>(character));
    for (TraceNode* node = trace_head; node != nullptr; node = node->next) {
        if (text_contains(window_a, node->text)) {
            node->hit = 1;
        }
        if (text_contains(window_b, node->text)) {
            node->hit = 1;
        }
    }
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
    if (text_length(text) > TRACE_TEXT_MAX) {
        return 1;
    }
    TraceNode* node = static_cast<TraceNode*>(platform_alloc(sizeof(TraceNode)));
    if (node == nullptr) {
        return 1;
    }
    (void)text_copy(node->text, sizeof node->text, text);
    node->hit = 0;
    node->next = trace_head;
    trace_head = node;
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
        platform_free(node);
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
        platform_free(node);
    }
}

int16_t trace_hit(const char* text) {
    for (TraceNode* node = trace_head; node != nullptr; node = node->next) {
        if (text_equal(node->text, text)) {
            return node->hit;
        }
    }
    return 0;
}
