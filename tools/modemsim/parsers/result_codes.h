// The modem's result codes, as words (ATV1) or digits (ATV0).
#pragma once

#include <string>
#include <vector>

namespace modemsim {

enum class Result { Ok, Connect, Ring, NoCarrier, Error, NoDialtone, Busy, NoAnswer };

// The words (ATV1), also for the log: "CONNECT 19200". `rate` is for
// CONNECT.
std::string result_words(Result result, long rate);
// The digits (ATV0): 16 for CONNECT 19200.
int result_number(Result result, long rate);

// How a dial ends, by its option name: connect, busy, no-carrier,
// no-dialtone, no-answer. A comma list gives one per dial, the last
// repeating. Returns an empty string or what is wrong.
std::string parse_dial_results(const std::string& list, std::vector<Result>& results);

} // namespace modemsim
