// Report descriptors for test devices, built from a few parameters.
#pragma once

#include <cstdint>
#include <vector>

namespace qzdev::test {

struct ReportLayout {
    uint8_t reportId = 0;   // 0: no report ID item
    uint8_t dataBytes = 0;  // bytes after the ID byte; 0: no such report
};

// A vendor-defined application collection with one input, one feature and
// one output report of 8-bit fields.
std::vector<uint8_t> VendorDescriptor(ReportLayout input, ReportLayout feature = {},
                                      ReportLayout output = {});

}  // namespace qzdev::test
