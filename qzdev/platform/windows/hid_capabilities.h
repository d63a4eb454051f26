// The capability record of an open HID interface as Windows reports it: the
// preparsed data asked for the collection's summary (HidP_GetCaps), every
// button and value capability of each report kind and the maximum usage list
// length of each usage page the buttons name.
#pragma once

#include <cstdint>
#include <string>

#include "descriptor/caps.h"

namespace qzdev::platform::windows {

// `handle` is a HANDLE on the interface; false, with the system's error in
// `error` and why in `problem`, when the preparsed data cannot be had or its
// summary cannot be read.
bool ReadCapabilityRecord(void* handle, HidCapabilityRecord& out, uint32_t& error, std::string& problem);

}  // namespace qzdev::platform::windows
