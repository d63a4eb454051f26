/*
 * Turns the system's parsed form of a HID interface into the library's own capability record. The
 * preparsed data is fetched first and held for the whole read, since each later query needs it.
 * The summary comes next, because its counts size the buffers for the button and value queries of
 * each report kind. The button entries then decide which usage pages are asked for their longest
 * usage list. Failing to get the preparsed data or the summary fails the read, while a failed
 * button or value query only leaves its list empty.
 */
#include "platform/windows/hid_capabilities.h"

#include <array>
#include <vector>

#include "platform/windows/hid_api.h"

namespace qzdev::platform::windows {

namespace {

// Indexed by the number of a ReportKind, so the order here must match that enum: the loop in
// ReadCapabilityRecord casts one index to both.
constexpr std::array<HIDP_REPORT_TYPE, kReportKindCount> kReportTypes = {HidP_Input, HidP_Output, HidP_Feature};

// The preparsed data of one handle, freed when it goes.
class PreparsedData {
public:
    explicit PreparsedData(HANDLE handle) {
        // Null is the one sign of failure: the caller tests get() for it, and the destructor then
        // frees nothing.
        if (!HidD_GetPreparsedData(handle, &data_)) data_ = nullptr;
    }
    ~PreparsedData() {
        if (data_ != nullptr) HidD_FreePreparsedData(data_);
    }
    // A copy would free the same preparsed data a second time.
    PreparsedData(const PreparsedData&) = delete;
    PreparsedData& operator=(const PreparsedData&) = delete;

    PHIDP_PREPARSED_DATA get() const { return data_; }

private:
    PHIDP_PREPARSED_DATA data_ = nullptr;
};

HidCaps SummaryOf(const HIDP_CAPS& caps) {
    HidCaps out;
    out.usage = caps.Usage;
    out.usagePage = caps.UsagePage;
    out.inputReportByteLength = caps.InputReportByteLength;
    out.outputReportByteLength = caps.OutputReportByteLength;
    out.featureReportByteLength = caps.FeatureReportByteLength;
    out.numberLinkCollectionNodes = caps.NumberLinkCollectionNodes;
    out.numberInputButtonCaps = caps.NumberInputButtonCaps;
    out.numberInputValueCaps = caps.NumberInputValueCaps;
    out.numberInputDataIndices = caps.NumberInputDataIndices;
    out.numberOutputButtonCaps = caps.NumberOutputButtonCaps;
    out.numberOutputValueCaps = caps.NumberOutputValueCaps;
    out.numberOutputDataIndices = caps.NumberOutputDataIndices;
    out.numberFeatureButtonCaps = caps.NumberFeatureButtonCaps;
    out.numberFeatureValueCaps = caps.NumberFeatureValueCaps;
    out.numberFeatureDataIndices = caps.NumberFeatureDataIndices;
    return out;
}

// What button and value capabilities share.
template <typename SystemCaps>
HidCapability CommonPart(const SystemCaps& cap) {
    HidCapability out;
    out.usagePage = cap.UsagePage;
    out.reportId = cap.ReportID;
    out.isAlias = cap.IsAlias != 0;
    out.bitField = cap.BitField;
    out.linkCollection = cap.LinkCollection;
    out.linkUsage = cap.LinkUsage;
    out.linkUsagePage = cap.LinkUsagePage;
    out.isRange = cap.IsRange != 0;
    out.isStringRange = cap.IsStringRange != 0;
    out.isDesignatorRange = cap.IsDesignatorRange != 0;
    out.isAbsolute = cap.IsAbsolute != 0;
    // Range and NotRange share storage, so each flag decides which names are valid for its own
    // fields. A single value is stored as a range of one: usage 0x30 gives usageMin and usageMax
    // 0x30, and readers need not look at isRange to walk it.
    if (cap.IsRange) {
        out.usageMin = cap.Range.UsageMin;
        out.usageMax = cap.Range.UsageMax;
        out.dataIndexMin = cap.Range.DataIndexMin;
        out.dataIndexMax = cap.Range.DataIndexMax;
    } else {
        out.usageMin = out.usageMax = cap.NotRange.Usage;
        out.dataIndexMin = out.dataIndexMax = cap.NotRange.DataIndex;
    }
    // Tested apart from IsRange, since a range of usages may still have a single string index.
    if (cap.IsStringRange) {
        out.stringMin = cap.Range.StringMin;
        out.stringMax = cap.Range.StringMax;
    } else {
        out.stringMin = out.stringMax = cap.NotRange.StringIndex;
    }
    if (cap.IsDesignatorRange) {
        out.designatorMin = cap.Range.DesignatorMin;
        out.designatorMax = cap.Range.DesignatorMax;
    } else {
        out.designatorMin = out.designatorMax = cap.NotRange.DesignatorIndex;
    }
    return out;
}

HidCapability ValueCapability(const HIDP_VALUE_CAPS& cap) {
    HidCapability out = CommonPart(cap);
    out.hasNull = cap.HasNull != 0;
    out.bitSize = cap.BitSize;
    out.reportCount = cap.ReportCount;
    // The system's field is 32 bits wide; only its low 16 bits are kept.
    out.unitsExp = static_cast<uint16_t>(cap.UnitsExp);
    out.units = cap.Units;
    out.logicalMin = cap.LogicalMin;
    out.logicalMax = cap.LogicalMax;
    out.physicalMin = cap.PhysicalMin;
    out.physicalMax = cap.PhysicalMax;
    return out;
}

// Every capability of one kind: usage page 0, link collection 0 and usage 0
// ask for all of them. Only the entries the system filled are kept.
void ReadKind(PHIDP_PREPARSED_DATA data, HIDP_REPORT_TYPE type, const HidCaps& summary, ReportKind kind,
              HidCapabilityRecord& record) {
    HidCapabilityLists& lists = record.collection.lists[static_cast<int>(kind)];

    std::vector<HIDP_BUTTON_CAPS> buttons(summary.numberButtonCaps(kind));
    // Passed in as the room in the buffer and handed back as the number of entries filled in.
    USHORT buttonCount = static_cast<USHORT>(buttons.size());
    // With no entries announced the call is skipped, and a failed call counts as none, so the loop
    // below never copies unfilled entries.
    if (buttonCount == 0 ||
        HidP_GetSpecificButtonCaps(type, 0, 0, 0, buttons.data(), &buttonCount, data) != HIDP_STATUS_SUCCESS)
        buttonCount = 0;
    // The second bound keeps the loop inside the buffer should the count handed back exceed its
    // size.
    for (USHORT i = 0; i < buttonCount && i < buttons.size(); ++i) lists.button.push_back(CommonPart(buttons[i]));

    std::vector<HIDP_VALUE_CAPS> values(summary.numberValueCaps(kind));
    USHORT valueCount = static_cast<USHORT>(values.size());
    if (valueCount == 0 ||
        HidP_GetSpecificValueCaps(type, 0, 0, 0, values.data(), &valueCount, data) != HIDP_STATUS_SUCCESS)
        valueCount = 0;
    for (USHORT i = 0; i < valueCount && i < values.size(); ++i) lists.value.push_back(ValueCapability(values[i]));

    auto& lengths = record.usageListLengths[static_cast<int>(kind)];
    // Key 0 holds the longest list over all usage pages together.
    lengths[0] = HidP_MaxUsageListLength(type, 0, data);
    for (const HidCapability& cap : lists.button) {
        // Asks once per page: buttons on pages 9, 9 and 1 lead to two calls and leave the keys 0,
        // 1 and 9.
        if (!lengths.contains(cap.usagePage))
            lengths[cap.usagePage] = HidP_MaxUsageListLength(type, cap.usagePage, data);
    }
}

}  // namespace

bool ReadCapabilityRecord(void* handle, HidCapabilityRecord& out, uint32_t& error, std::string& problem) {
    PreparsedData data(handle);
    if (data.get() == nullptr) {
        // Taken before the message is built, as later calls may overwrite the thread's last error.
        error = GetLastError();
        problem = "the preparsed data cannot be read (error " + std::to_string(error) + ")";
        return false;
    }
    HIDP_CAPS caps{};
    const NTSTATUS status = HidP_GetCaps(data.get(), &caps);
    if (status != HIDP_STATUS_SUCCESS) {
        // HidP_GetCaps reports through its return value and not the last error, so a general code
        // goes in `error` and the status itself in the text.
        error = ERROR_GEN_FAILURE;
        problem = "the capabilities cannot be read (HidP_GetCaps status " +
                  std::to_string(static_cast<unsigned long>(status)) + ")";
        return false;
    }
    // Filled aside and moved out at the end, so a failed read leaves the caller's `out` as it was.
    HidCapabilityRecord record;
    record.collection.caps = SummaryOf(caps);
    // A Windows handle carries one top-level collection: its own input
    // reports are the longest a read returns.
    record.longestInputReportByteLength = caps.InputReportByteLength;
    for (int k = 0; k < kReportKindCount; ++k) {
        ReadKind(data.get(), kReportTypes[k], record.collection.caps, static_cast<ReportKind>(k), record);
    }
    out = std::move(record);
    return true;
}

}  // namespace qzdev::platform::windows
