#include "support/program_state.h"

#include <cstring>

#include "app/tollspot.h"
#include "log/log.h"
#include "serial/serial.h"
#include "trace/trace.h"

namespace testing_support {

void reset_program_state() {
    trace_clear();
    std::memset(window_a, 0, sizeof window_a);
    std::memset(window_b, 0, sizeof window_b);
    window_a_index = 0;
    window_b_index = WINDOW_SIZE / 2;

    port_base = 0;
    rx_head = 0;
    rx_tail = 0;
    rx_overflows = 0;
    rx_overflows_reported = 0;
    std::memset(rx_buffer, 0, sizeof rx_buffer);
    saved_vector_0b = 0;
    saved_vector_0c = 0;
    vectors_saved = 0;
    vectors_hooked = 0;

    line_settings = LineSettings{1, 2400, PARITY_NONE, 8, 1};

    log_file_level = 0;
    log_screen_level = 1;
    std::memset(log_file_name, 0, sizeof log_file_name);
}

} // namespace testing_support
