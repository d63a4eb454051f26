// The capability record of a backend that can read an interface's report
// descriptor (hidraw, the simulated bus): parsed with the library's own
// parser, each failure told on the diagnostics sink with the interface path.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "descriptor/caps.h"

namespace qzdev::platform {

// `descriptor` is null when it could not be read.
bool RecordFromDescriptor(const std::string& path, const std::vector<uint8_t>* descriptor,
                          HidCapabilityRecord& out);

}  // namespace qzdev::platform
