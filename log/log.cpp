// The levelled diagnostic log. The file is opened, appended to and closed
// within every message, so no log file is open between calls.
#include "log/log.h"

#include "common/console.h"
#include "platform/services.h"
#include "common/text.h"

int16_t log_file_level = 0;
int16_t log_screen_level = 1;
char log_file_name[LOG_NAME_SIZE];

void log_reset() {
    log_file_level = 0;
    log_screen_level = 1;
    for (uint16_t i = 0; i < LOG_NAME_SIZE; ++i) {
        log_file_name[i] = '\0';
    }
}

int16_t log_open(const char* path) {
    if (text_length(path) >= LOG_NAME_SIZE) {
        return 1;
    }
    int16_t file = platform_file_open_append(path);
    if (file < 0) {
        return 1;
    }
    platform_file_close(file);
    (void)text_copy(log_file_name, sizeof log_file_name, path);
    return 0;
}

// A platform write takes a 16-bit length; a text of any length goes out
// in pieces of at most 32 KB.
static const uint16_t WRITE_PIECE = 0x8000u;

static void write_all(int16_t file, const char* data, size_t length) {
    while (length != 0) {
        uint16_t piece = length > WRITE_PIECE ? WRITE_PIECE : static_cast<uint16_t>(length);
        platform_file_write(file, data, piece);
        data += piece;
        length -= piece;
    }
}

static void write_indent(int16_t file, int16_t level) {
    for (int16_t i = 1; i < level; ++i) {
        platform_file_write(file, " ", 1);
    }
}

static void show_indent(int16_t level) {
    for (int16_t i = 1; i < level; ++i) {
        con_printf(" ");
    }
}

// The file copy: indentation, text, the value when there is one, CR LF.
// A file that cannot be opened costs this copy alone.
static void write_file_copy(int16_t level, const char* text, const int32_t* value) {
    if (level > log_file_level || log_file_name[0] == '\0') {
        return;
    }
    int16_t file = platform_file_open_append(log_file_name);
    if (file < 0) {
        return;
    }
    platform_file_seek_end(file);
    write_indent(file, level);
    write_all(file, text, text_length(text));
    if (value != nullptr) {
        char digits[12];
        int length = text_from_long(digits, *value);
        platform_file_write(file, digits, static_cast<uint16_t>(length));
    }
    platform_file_write(file, "\r\n", 2);
    platform_file_close(file);
}

void log_text(int16_t level, const char* text) {
    write_file_copy(level, text, nullptr);
    if (level <= log_screen_level) {
        show_indent(level);
        con_printf("%s\n", text);
    }
}

void log_value(int16_t level, const char* text, int32_t value) {
    write_file_copy(level, text, &value);
    if (level <= log_screen_level) {
        show_indent(level);
        con_printf("%s %ld\n", text, static_cast<long>(value));
    }
}
