// What is left in the receive buffer after a wait.
#pragma once

#include <string>

namespace testing_support {

// Every byte waiting in the receive buffer, taken out in order.
std::string take_received();

} // namespace testing_support
