// The heap of the trace nodes: the process heap.
#include "windows/win32.h"

#include "platform/services.h"

void* platform_alloc(uint16_t size) {
    return HeapAlloc(GetProcessHeap(), 0, size == 0 ? 1 : size);
}

void platform_free(void* block) {
    if (block != nullptr) {
        HeapFree(GetProcessHeap(), 0, block);
    }
}
