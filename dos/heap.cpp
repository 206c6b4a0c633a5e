// A first-fit heap for trace nodes in the free part of our segment,
// between the end of BSS and the stack. Blocks lie back to back, each
// behind a small header; a freed block merges with free neighbours.
#include "dos/dos_platform.h"
#include "platform/services.h"

namespace {

struct Block {
    uint16_t size; // header included, a multiple of 4
    uint16_t free;
};

constexpr uint16_t HEADER = sizeof(Block);
constexpr uint16_t MIN_SPLIT = HEADER + 4;

uint8_t* heap_start;
uint8_t* heap_end;

Block* block_at(uint8_t* p) {
    return reinterpret_cast<Block*>(p);
}

} // namespace

void dos_heap_init(uint8_t* start, uint8_t* end) {
    uintptr_t first = (reinterpret_cast<uintptr_t>(start) + 3u) & ~uintptr_t{3};
    uintptr_t last = reinterpret_cast<uintptr_t>(end) & ~uintptr_t{3};
    heap_start = reinterpret_cast<uint8_t*>(first);
    heap_end = heap_start;
    // Blocks are at most 0xFFFC bytes (the whole segment is 64 KB).
    if (last > first + MIN_SPLIT) {
        uintptr_t size = last - first;
        if (size > 0xFFFCu) {
            size = 0xFFFCu;
        }
        heap_end = heap_start + size;
        *block_at(heap_start) = Block{static_cast<uint16_t>(size), 1};
    }
}

void* platform_alloc(uint16_t size) {
    if (size > 0xFFF0u) {
        return nullptr;
    }
    uint16_t need = static_cast<uint16_t>((size + HEADER + 3u) & ~3u);
    for (uint8_t* p = heap_start; p < heap_end; p += block_at(p)->size) {
        Block* block = block_at(p);
        if (!block->free || block->size < need) {
            continue;
        }
        if (block->size - need >= MIN_SPLIT) {
            *block_at(p + need) = Block{static_cast<uint16_t>(block->size - need), 1};
            block->size = need;
        }
        block->free = 0;
        return p + HEADER;
    }
    return nullptr;
}

void platform_free(void* memory) {
    if (memory == nullptr) {
        return;
    }
    block_at(static_cast<uint8_t*>(memory) - HEADER)->free = 1;
    for (uint8_t* p = heap_start; p < heap_end; p += block_at(p)->size) {
        Block* block = block_at(p);
        while (block->free && p + block->size < heap_end && block_at(p + block->size)->free) {
            block->size = static_cast<uint16_t>(block->size + block_at(p + block->size)->size);
        }
    }
}
