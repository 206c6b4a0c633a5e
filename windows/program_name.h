// The program's own name for its messages (TOLLSPOT, dialer_example), as
// its .EXE is called, and the one way they reach standard error.
#pragma once

#include <string>

const std::string& program_name();
// Writes "<program>: <text>" and a line end to standard error.
void say_problem(const std::string& text);
