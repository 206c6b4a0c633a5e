// The sim's heap: malloc underneath, with a count of live blocks and a
// point after which allocations fail, so tests can run the heap out.
#include <cstdio>
#include <cstdlib>
#include <unordered_set>

#include "platform/services.h"
#include "sim/sim_pc.h"

namespace {

// Live blocks outlive sim::reset(): they belong to the program, which a
// test cleans up after the machine has been made afresh.
std::unordered_set<void*>& blocks() {
    static std::unordered_set<void*> live;
    return live;
}

int successes_left = -1; // -1: never fail

} // namespace

namespace sim {

void heap_fail_after(int allocations) {
    successes_left = allocations < 0 ? -1 : allocations;
}

int heap_blocks_in_use() {
    return static_cast<int>(blocks().size());
}

} // namespace sim

void* platform_alloc(uint16_t size) {
    if (successes_left == 0) {
        return nullptr;
    }
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        return nullptr;
    }
    if (successes_left > 0) {
        --successes_left;
    }
    blocks().insert(block);
    return block;
}

void platform_free(void* block) {
    if (block == nullptr) {
        return;
    }
    if (blocks().erase(block) == 0) {
        std::fprintf(stderr, "simulated PC: free of a block the heap never gave out\n");
        std::abort();
    }
    std::free(block);
}
