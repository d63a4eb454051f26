// The system's own words for a Windows error code, for messages to the user.
#pragma once

#include <cstdint>
#include <string>

namespace qzdev::platform::windows {

// "Access is denied." without its line end; "error N" when the system has
// no text for the code.
std::string SystemErrorText(uint32_t code);

}  // namespace qzdev::platform::windows
