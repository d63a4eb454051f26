// The capability record of a backend that can read an interface's report
// descriptor (hidraw, the simulated bus), parsed with the library's own
// parser.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "descriptor/caps.h"

namespace qzdev::platform {

// `descriptor` is null when it could not be read. False, with why in
// `problem`, when there is no record.
bool RecordFromDescriptor(const std::vector<uint8_t>* descriptor, HidCapabilityRecord& out, std::string& problem);

}  // namespace qzdev::platform
