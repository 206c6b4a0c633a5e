// DOS asks a program to stop only through Ctrl-C and Ctrl-Break, which
// the break handlers turn into a key: nothing else comes from outside.
#include "platform/services.h"

int16_t platform_break_requested() {
    return 0;
}
