// Puts the program's module state back to how it is at program start, so
// that each test runs the core as a fresh process would.
#pragma once

namespace testing_support {
void reset_program_state();
}
