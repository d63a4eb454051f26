#include "support/descriptors.h"

namespace qzdev::test {

namespace {
void AddReport(std::vector<uint8_t>& d, ReportLayout layout, uint8_t usage, uint8_t mainItem) {
    if (layout.dataBytes == 0) return;
    if (layout.reportId != 0) AppendBytes(d, {0x85, layout.reportId});
    AppendBytes(d, {0x09, usage, 0x95, layout.dataBytes, mainItem, 0x02});
}
}  // namespace

std::vector<uint8_t> VendorDescriptor(ReportLayout input, ReportLayout feature, ReportLayout output) {
    std::vector<uint8_t> d = {
        0x06, 0x00, 0xFF,  // Usage Page (Vendor 0xFF00)
        0x09, 0x01,        // Usage 1
        0xA1, 0x01,        // Collection (Application)
        0x15, 0x00,        // Logical Minimum 0
        0x26, 0xFF, 0x00,  // Logical Maximum 255
        0x75, 0x08,        // Report Size 8
    };
    AddReport(d, input, 0x02, 0x81);
    AddReport(d, feature, 0x03, 0xB1);
    AddReport(d, output, 0x04, 0x91);
    d.push_back(0xC0);  // End Collection
    return d;
}

}  // namespace qzdev::test
