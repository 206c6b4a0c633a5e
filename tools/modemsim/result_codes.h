// The modem's result codes, as words (ATV1) or digits (ATV0).
#pragma once

#include <string>
#include <vector>

#include "modem_settings.h"

namespace modemsim {

enum class Result { Ok, Connect, Ring, NoCarrier, Error, NoDialtone, Busy, NoAnswer };

// The bytes of a result code as the settings say: "\r\nCONNECT 19200\r\n"
// verbose, "16\r" numeric, nothing when quiet. `rate` is for CONNECT.
std::string result_bytes(Result result, long rate, const ModemSettings& settings);
// The words alone, for the log: "CONNECT 19200".
std::string result_words(Result result, long rate);

// How a dial ends, by its option name: connect, busy, no-carrier,
// no-dialtone, no-answer. A comma list gives one per dial, the last
// repeating. Returns an empty string or what is wrong.
std::string parse_dial_results(const std::string& list, std::vector<Result>& results);

} // namespace modemsim
