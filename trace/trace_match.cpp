// The two sliding match windows and the matcher behind trace_feed.
//
// Each received character is written into two 64-character windows whose
// write positions stay 32 apart. A window is searched as one string in
// storage order, so a text is found only where it does not straddle the
// window's end; with two windows half a turn apart, one of them always
// holds the last 33 characters in arrival order.
//
// Between two characters only one position of each window changes, so an
// occurrence that is new must cover that position, and a trace already hit
// stays hit. trace_feed therefore searches in full only the traces added
// since the last character (they stand at the front of the list) and, for
// the others, looks only where the character just written stands in their
// texts: the index gives, for each character value, those places.
#include "common/text.h"
#include "trace/trace.h"
#include "trace/trace_index.h"

char window_a[WINDOW_SIZE + 1];
char window_b[WINDOW_SIZE + 1];
uint8_t window_a_index = 0;
uint8_t window_b_index = WINDOW_SIZE / 2;

static TraceLink* trace_index[256];

static_assert(sizeof(TraceNode) % alignof(TraceLink) == 0, "links follow the node");

static TraceLink* links_of(TraceNode* node) {
    return reinterpret_cast<TraceLink*>(node + 1);
}

static TraceNode* owner(TraceLink* link) {
    return reinterpret_cast<TraceNode*>(link - link->offset) - 1;
}

uint16_t trace_block_size(uint8_t length) {
    return static_cast<uint16_t>(sizeof(TraceNode) + length * sizeof(TraceLink));
}

void trace_index_insert(TraceNode* node) {
    TraceLink* link = links_of(node);
    for (uint8_t i = 0; i < node->length; ++i, ++link) {
        TraceLink** head = &trace_index[static_cast<uint8_t>(node->text[i])];
        link->offset = i;
        link->before = i != 0 ? node->text[i - 1] : '\0';
        link->next = *head;
        if (*head != nullptr) {
            (*head)->back = &link->next;
        }
        link->back = head;
        *head = link;
    }
}

static void unlink(TraceLink* link) {
    *link->back = link->next;
    if (link->next != nullptr) {
        link->next->back = link->back;
    }
    link->back = nullptr;
}

void trace_index_remove(TraceNode* node) {
    TraceLink* link = links_of(node);
    for (uint8_t i = 0; i < node->length; ++i, ++link) {
        if (link->back != nullptr) {
            unlink(link);
        }
    }
}

// Whether the node's text stands in the window where its character at
// `link->offset` falls on position `written`. Wrapping arithmetic: a start
// before position 0 comes out above 64 and fails the range test.
static int found_at(const char* window, uint8_t written, const TraceLink* link,
                    const TraceNode* node) {
    uint8_t start = static_cast<uint8_t>(written - link->offset);
    if (start > WINDOW_SIZE - node->length) {
        return 0;
    }
    const char* w = window + start;
    for (uint8_t i = 0; i < node->length; ++i) {
        if (w[i] != node->text[i]) {
            return 0;
        }
    }
    return 1;
}

// Traces added since the last character: one full search each. Kept out
// of trace_feed, which seldom needs it.
__attribute__((noinline)) static void search_new_traces() {
    traces_unsearched = 0;
    for (TraceNode* node = trace_head; node != nullptr && node->searched == 0;
         node = node->next) {
        node->searched = 1;
        if (text_contains(window_a, node->text) || text_contains(window_b, node->text)) {
            trace_mark_hit(node);
        }
    }
}

// The entry's place passed the test of the character before: look at the
// whole text there, in both windows. A hit trace leaves the index as its
// entries come up.
__attribute__((noinline)) static void test_entry(TraceLink* link, uint8_t a, uint8_t b) {
    TraceNode* node = owner(link);
    if (node->hit == 0 && (found_at(window_a, a, link, node) || found_at(window_b, b, link, node))) {
        trace_mark_hit(node);
    }
    if (node->hit != 0) {
        unlink(link);
    }
}

void trace_feed(uint8_t character) {
    if (character == 0) {
        return; // neither stored nor matched, nor a separator
    }
    // The write positions stay half a window apart: b is a with bit 5
    // flipped, before and after the step.
    uint8_t a = window_a_index;
    uint8_t b = static_cast<uint8_t>(a ^ (WINDOW_SIZE / 2));
    window_a[a] = static_cast<char>(character);
    window_b[b] = static_cast<char>(character);
    uint8_t next = static_cast<uint8_t>((a + 1u) % WINDOW_SIZE);
    window_a_index = next;
    window_b_index = static_cast<uint8_t>(next ^ (WINDOW_SIZE / 2));

    if (traces_unsearched != 0) {
        search_new_traces();
    }
    // The others: only occurrences that cover the positions just written.
    // Most entries fail on the character before, which stands beside the
    // one just written: test that first, without a look at the node.
    TraceLink* link = trace_index[character];
    if (link == nullptr) {
        return;
    }
    char before_a = window_a[(a - 1u) % WINDOW_SIZE];
    char before_b = window_b[(b - 1u) % WINDOW_SIZE];
    do {
        TraceLink* next = link->next;
        if (link->offset == 0 || link->before == before_a || link->before == before_b) {
            test_entry(link, a, b);
        }
        link = next;
    } while (link != nullptr);
}
