// The heap of the trace nodes.
#include <stdlib.h>

#include "platform/services.h"

void* platform_alloc(uint16_t size) {
    return malloc(size == 0 ? 1 : size);
}

void platform_free(void* block) {
    free(block);
}
