// Arbitrary bytes as a report descriptor. Whatever the parser accepts is
// checked for consistency (counts match the lists, every capability lies
// inside its report and its collection) and goes on to the capability
// reader, as when a unit is opened, so that a parse result the reader cannot
// take is found too. Rejecting is fine; a crash, a sanitizer report or a
// broken invariant is not.
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "fuzz_input.h"
#include "descriptor/parser.h"
#include "hid_device_info.h"

namespace {

using qzdev::fuzz::ContractBroken;

// Bits from the start of the report's data (after the report ID byte) to the
// end of the capability's fields.
uint64_t EndBit(const qzdev::HidCapability& cap) {
    return (uint64_t{cap.bytePosition} - 1) * 8 + cap.bitPosition + uint64_t{cap.reportCount} * cap.bitSize;
}

// The data indices a capability takes: one per usage of its range.
uint32_t DataIndexSpan(const qzdev::HidCapability& cap) { return uint32_t{cap.usageMax} - cap.usageMin + 1; }

// `indicesWrap`: the report kind has more data indices than 16 bits count, so
// its indices and their count wrap (as Windows' 16-bit fields do) and need
// not be ordered.
void CheckCapability(const qzdev::HidCapability& cap, uint16_t reportByteLength, uint16_t dataIndices,
                     bool indicesWrap, uint16_t linkNodes) {
    if (cap.bytePosition < 1 || cap.bitPosition > 7) ContractBroken();
    if (EndBit(cap) > (uint64_t{reportByteLength} - 1) * 8) ContractBroken();
    if (!indicesWrap && (cap.dataIndexMin > cap.dataIndexMax || cap.dataIndexMax >= dataIndices)) ContractBroken();
    if (cap.usageMin > cap.usageMax) ContractBroken();
    if (!cap.isRange && cap.usageMin != cap.usageMax) ContractBroken();
    if (cap.linkCollection >= linkNodes) ContractBroken();
}

void CheckCollection(const qzdev::HidCollectionCaps& collection) {
    const qzdev::HidCaps& caps = collection.caps;
    const uint16_t dataIndices[] = {caps.numberInputDataIndices, caps.numberOutputDataIndices,
                                    caps.numberFeatureDataIndices};
    for (int k = 0; k < qzdev::kReportKindCount; ++k) {
        const auto kind = static_cast<qzdev::ReportKind>(k);
        const qzdev::HidCapabilityLists& lists = collection.of(kind);
        if (lists.button.size() != caps.numberButtonCaps(kind)) ContractBroken();
        if (lists.value.size() != caps.numberValueCaps(kind)) ContractBroken();
        uint64_t indices = 0;
        for (const auto* list : {&lists.button, &lists.value}) {
            for (const qzdev::HidCapability& cap : *list) indices += DataIndexSpan(cap);
        }
        const bool indicesWrap = indices > 0xFFFF;
        for (const auto* list : {&lists.button, &lists.value}) {
            for (const qzdev::HidCapability& cap : *list) {
                CheckCapability(cap, caps.reportByteLength(kind), dataIndices[k], indicesWrap,
                                caps.numberLinkCollectionNodes);
            }
        }
    }
}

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
    for (const qzdev::HidCollectionCaps& collection : parsed.collections) {
        CheckCollection(collection);
    }
    if (parsed.collections.empty()) return 0;

    // What OpenHidDeviceInfo does with a parsed descriptor.
    qzdev::HidDeviceInfo hid;
    qzdev::HidCapabilityRecord record;
    if (!qzdev::CapabilityRecordOf(parsed, record)) ContractBroken();
    hid.caps = record.collection.caps;
    hid.preparsedData = std::move(record);
    if (!qzdev::ReadHidCapabilities(hid)) return 0;
    CheckTables(hid);
    for (int k = 0; k < qzdev::kReportKindCount; ++k) {
        const auto kind = static_cast<qzdev::ReportKind>(k);
        if (hid.of(kind).reportBuffer.size() != hid.caps.reportByteLength(kind)) ContractBroken();
    }
    return 0;
}
