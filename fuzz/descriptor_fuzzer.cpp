// Arbitrary bytes as a report descriptor. Whatever the parser accepts goes
// on to the capability reader, as when a unit is opened, so that a parse
// result the reader cannot take is found too. Rejecting is fine; a crash,
// a sanitizer report or a broken invariant is not.
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "fuzz_input.h"
#include "hid_descriptor_parser.h"
#include "hid_device_info.h"

namespace {

using qzdev::fuzz::ContractBroken;

void CheckTables(const qzdev::HidDeviceInfo& hid) {
    for (const qzdev::HidReportKindTables& tables : hid.kinds) {
        if (tables.dataLength != tables.data.size()) ContractBroken();
        for (const qzdev::HidDataItem& item : tables.data) {
            if (item.isButtonData && item.usages.size() != item.maxUsageLength) ContractBroken();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const qzdev::fuzz::ExactBuffer descriptor({data, size});
    qzdev::ParsedDescriptor parsed;
    qzdev::DescriptorError error;
    if (!qzdev::ParseReportDescriptor(descriptor.span(), parsed, error)) {
        if (error.reason.empty() || error.offset > size) ContractBroken();
        return 0;
    }
    if (size > qzdev::kMaxDescriptorSize) ContractBroken();
    if (parsed.collections.empty()) return 0;

    // What OpenHidDeviceInfo does with a parsed descriptor.
    qzdev::HidDeviceInfo hid;
    hid.caps = parsed.collections.front().caps;
    hid.preparsedData = std::move(parsed);
    if (!qzdev::ReadHidCapabilities(hid)) return 0;
    CheckTables(hid);
    for (int k = 0; k < qzdev::kReportKindCount; ++k) {
        const auto kind = static_cast<qzdev::ReportKind>(k);
        if (hid.of(kind).reportBuffer.size() != hid.caps.reportByteLength(kind)) ContractBroken();
    }
    return 0;
}
