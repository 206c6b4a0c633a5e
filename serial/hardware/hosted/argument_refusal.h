// Why the command's port or rate was refused, for a hosted command to say
// on standard error: the driver refuses them without a word, and the
// command says only "?Couldn't initialize serial port" (a device that
// cannot be opened has given its own reason already).
#pragma once

#include <cstdint>
#include <string>

namespace hosted {

// "port 3: no such port; 1 is COM1 and 2 is COM2", "rate 0: the port runs
// at 2 to 115200 bits per second", or "" when both are ones the driver
// takes. `port` and `rate` are the arguments' decimal values.
std::string argument_refusal(int32_t port, int32_t rate);

// What a hosted command adds after the command ended with `status`: the
// argument refusal above when it ended with status 9 on two arguments and
// no device has said why already (one stderr line says why), else "".
std::string unexplained_refusal(int16_t status, int argc, char** argv);

} // namespace hosted
