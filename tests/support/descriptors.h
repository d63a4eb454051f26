// Report descriptors for test devices, built from a few parameters.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace qzdev::test {

struct ReportLayout {
    uint8_t reportId = 0;   // 0: no report ID item
    uint8_t dataBytes = 0;  // bytes after the ID byte; 0: no such report
};

// Appends descriptor bytes. A loop of push_back, not insert(): GCC 12 warns
// falsely about insert() of an initializer list after a vector's known end.
inline void AppendBytes(std::vector<uint8_t>& descriptor, std::initializer_list<uint8_t> bytes) {
    for (const uint8_t byte : bytes) descriptor.push_back(byte);
}

// A vendor-defined application collection with one input, one feature and
// one output report of 8-bit fields.
std::vector<uint8_t> VendorDescriptor(ReportLayout input, ReportLayout feature = {}, ReportLayout output = {});

}  // namespace qzdev::test
