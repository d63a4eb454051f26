// A report descriptor made from a capability record, for recording a device
// whose system gives no descriptor (Windows reports capabilities only).
//
// Windows' capabilities do not say where a field lies in its report, how
// many bits a button takes or where padding is. The descriptor made here
// lays the fields out anew, in data index order, and pads each report kind
// to its reported length: parsed again it gives the same capabilities as far
// as Windows reports them (what the library builds a unit on), while the
// field positions it shows are its own. When that cannot be reached (aliased
// usages, string or designator indices, arrays whose size the record does not
// tell), there is no descriptor and the reason says why.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "descriptor/caps.h"

namespace qzdev::descriptor {

// The record as Windows gives it: field positions unknown, and for buttons
// no size, count, limits or units.
HidCapabilityRecord AsWindowsReportsIt(const HidCapabilityRecord& record);

// Whether two records are the same as far as Windows reports them.
bool SameAsWindowsReports(const HidCapabilityRecord& a, const HidCapabilityRecord& b);

// A descriptor whose parsed record is the same as `record` as far as Windows
// reports it; empty, with `why` filled, when none can be made.
std::vector<uint8_t> RebuiltDescriptor(const HidCapabilityRecord& record, std::string& why);

}  // namespace qzdev::descriptor
