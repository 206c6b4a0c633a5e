/*
 * Formats text without the C library's printf. con_printf and con_eprintf differ only in the
 * handle they pass to con_vprintf, which walks the format once and sends each character through
 * put into a Sink on its own stack. The sink reaches platform_write when it is full and once more
 * at the end, so no output is held over between calls.
 */
#include "common/console.h"

#include "platform/services.h"
#include "common/text.h"

namespace {

// Output is collected here and written in pieces of this size, so one
// call normally makes one write.
constexpr uint16_t CHUNK = 128;

struct Sink {
    int16_t handle;
    char buffer[CHUNK];
    uint16_t used;
};

void flush(Sink& sink) {
    if (sink.used != 0) {
        platform_write(sink.handle, sink.buffer, sink.used);
        sink.used = 0;
    }
}

// A full buffer is flushed only when another character arrives, so exactly 128 characters still
// make one write.
void put(Sink& sink, char c) {
    if (sink.used == CHUNK) {
        flush(sink);
    }
    sink.buffer[sink.used++] = c;
}

void put_text(Sink& sink, const char* text) {
    while (*text != '\0') {
        put(sink, *text++);
    }
}

// Digits of an unsigned magnitude in a radix of 10 or 16.
void put_unsigned(Sink& sink, unsigned long value, unsigned radix) {
    // Room enough for a 64-bit value, which takes at most 20 decimal digits.
    char digits[24];
    int count = 0;
    // Digits come out lowest first and are printed backwards; testing after the first pass gives 0
    // its one digit.
    do {
        unsigned digit = static_cast<unsigned>(value % radix);
        digits[count++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
        value /= radix;
    } while (value != 0);
    while (count > 0) {
        put(sink, digits[--count]);
    }
}

void put_signed(Sink& sink, long value) {
    unsigned long magnitude = static_cast<unsigned long>(value);
    if (value < 0) {
        put(sink, '-');
        // Negating as unsigned avoids overflow for the most negative long, whose magnitude no long
        // can hold.
        magnitude = 0ul - magnitude;
    }
    put_unsigned(sink, magnitude, 10);
}

} // namespace

void con_vprintf(int16_t handle, const char* format, va_list args) {
    Sink sink; // the buffer is filled before it is read: no need to clear it
    sink.handle = handle;
    sink.used = 0;
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            put(sink, *p);
            continue;
        }
        ++p;
        int is_long = 0;
        if (*p == 'l') {
            is_long = 1;
            ++p;
        }
        switch (*p) {
        case 'c':
            put(sink, static_cast<char>(va_arg(args, int)));
            break;
        case 's': {
            const char* text = va_arg(args, const char*);
            put_text(sink, text != nullptr ? text : "(null)");
            break;
        }
        case 'd':
            // Only the chosen va_arg runs, so the argument is fetched at its own width and then
            // widened to long.
            put_signed(sink, is_long ? va_arg(args, long) : va_arg(args, int));
            break;
        case 'u':
            put_unsigned(sink, is_long ? va_arg(args, unsigned long) : va_arg(args, unsigned), 10);
            break;
        case 'x':
            put_unsigned(sink, is_long ? va_arg(args, unsigned long) : va_arg(args, unsigned), 16);
            break;
        case '%':
            put(sink, '%');
            break;
        case '\0':
            // Stepping back lets the loop's ++p land on the NUL again, not beyond it.
            --p; // a lone % at the end: print it and stop
            put(sink, '%');
            break;
        default:
            put(sink, '%');
            put(sink, *p);
            break;
        }
    }
    flush(sink);
}

void con_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    con_vprintf(CONSOLE_STDOUT, format, args);
    va_end(args);
}

void con_eprintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    con_vprintf(CONSOLE_STDERR, format, args);
    va_end(args);
}
