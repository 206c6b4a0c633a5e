// The matcher as its plain algorithm has it, for RXBENCH's comparison
// build: every trace searched for in both windows on every character.
#include "common/text.h"
#include "trace/trace.h"
#include "trace/trace_index.h"

char window_a[WINDOW_SIZE + 1];
char window_b[WINDOW_SIZE + 1];
uint8_t window_a_index = 0;
uint8_t window_b_index = WINDOW_SIZE / 2;

uint16_t trace_block_size(uint8_t) {
    return sizeof(TraceNode);
}

void trace_index_insert(TraceNode*) {}
void trace_index_remove(TraceNode*) {}

void trace_feed(uint8_t character) {
    if (character == 0) {
        return;
    }
    window_a[window_a_index] = static_cast<char>(character);
    window_a_index = static_cast<uint8_t>((window_a_index + 1u) % WINDOW_SIZE);
    window_b[window_b_index] = static_cast<char>(character);
    window_b_index = static_cast<uint8_t>((window_b_index + 1u) % WINDOW_SIZE);
    for (TraceNode* node = trace_head; node != nullptr; node = node->next) {
        if (text_contains(window_a, node->text)) {
            trace_mark_hit(node);
        }
        if (text_contains(window_b, node->text)) {
            trace_mark_hit(node);
        }
    }
}
