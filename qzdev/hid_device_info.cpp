#include "hid_device_info.h"

#include <algorithm>
#include <limits>
#include <map>
#include <new>

#include "platform/debug_log.h"

namespace qzdev {

namespace {

constexpr std::array<ReportKind, kReportKindCount> kKinds = {ReportKind::Input, ReportKind::Output,
                                                             ReportKind::Feature};

// Every button item holds a usage list as long as the most usages one
// report can carry on its page. A descriptor of a few kilobytes can declare
// hundreds of button items over reports of tens of thousands of usages, so
// the lists of one report kind are bounded in total (2 MiB of usages).
constexpr uint64_t kMaxUsageListEntries = uint64_t{1} << 20;

// The number of value items a list of value capabilities yields: one per
// usage of a range (none when the range is reversed), else one.
uint64_t CountValueItems(const std::vector<HidCapability>& valueCaps) {
    uint64_t count = 0;
    for (const HidCapability& cap : valueCaps) {
        if (!cap.isRange) count += 1;
        else if (cap.usageMin <= cap.usageMax) count += uint64_t{cap.usageMax} - cap.usageMin + 1;
    }
    return count;
}

// Capabilities as the platform hands them out: exactly as many entries as
// the summary announces, zero-filled where the list has fewer.
std::vector<HidCapability> Sized(const std::vector<HidCapability>& list, size_t count) {
    std::vector<HidCapability> out(count);
    std::copy_n(list.begin(), std::min(count, list.size()), out.begin());
    return out;
}

using UsageListLengths = std::map<uint16_t, uint32_t>;  // by usage page

// The usage list length of each page that a button capability names. False
// when the lists of the kind would exceed kMaxUsageListEntries.
bool MeasureUsageLists(const HidCapabilityRecord& record, ReportKind kind, const std::vector<HidCapability>& buttonCaps,
                       UsageListLengths& lengths) {
    uint64_t entries = 0;
    for (const HidCapability& cap : buttonCaps) {
        auto [at, added] = lengths.try_emplace(cap.usagePage, 0);
        if (added) at->second = record.usageListLength(kind, cap.usagePage);
        entries += at->second;
    }
    if (entries <= kMaxUsageListEntries) return true;
    DebugLog("%llu usage list entries in one report kind: more than a unit can hold",
             static_cast<unsigned long long>(entries));
    return false;
}

// One button item per button capability, each with its usage list.
void AddButtonItems(const std::vector<HidCapability>& buttonCaps, const UsageListLengths& lengths,
                    std::vector<HidDataItem>& data) {
    for (const HidCapability& cap : buttonCaps) {
        HidDataItem item;
        item.isButtonData = 1;
        item.status = kHidStatusSuccess;
        item.usagePage = cap.usagePage;
        item.usageMin = cap.usageMin;
        item.usageMax = cap.isRange ? cap.usageMax : cap.usageMin;
        item.maxUsageLength = lengths.at(cap.usagePage);
        item.usages.assign(item.maxUsageLength, 0);
        item.reportId = cap.reportId;
        data.push_back(std::move(item));
    }
}

// One value item per usage of each value capability.
void AddValueItems(const std::vector<HidCapability>& valueCaps, std::vector<HidDataItem>& data) {
    for (const HidCapability& cap : valueCaps) {
        HidDataItem item;
        item.isButtonData = 0;
        item.status = kHidStatusSuccess;
        item.usagePage = cap.usagePage;
        item.reportId = cap.reportId;
        if (!cap.isRange) {
            item.usage = cap.usageMin;
            data.push_back(item);
            continue;
        }
        // Counted in 32 bits so that a range ending at 0xFFFF stops there.
        for (uint32_t usage = cap.usageMin; usage <= cap.usageMax; ++usage) {
            item.usage = static_cast<uint16_t>(usage);
            data.push_back(item);
        }
    }
}

// The buffer, capability arrays and control table of one report kind.
bool BuildKindTables(const HidCaps& caps, const HidCapabilityRecord& record, ReportKind kind,
                     HidReportKindTables& tables) {
    const HidCollectionCaps& collection = record.collection;
    tables.reportBuffer.assign(caps.reportByteLength(kind), 0);
    tables.buttonCaps = Sized(collection.of(kind).button, caps.numberButtonCaps(kind));
    tables.valueCaps = Sized(collection.of(kind).value, caps.numberValueCaps(kind));

    const uint64_t valueItems = CountValueItems(tables.valueCaps);
    if (valueItems > std::numeric_limits<uint16_t>::max()) {
        DebugLog("%llu value items in one report kind: more than a unit can describe",
                 static_cast<unsigned long long>(valueItems));
        return false;
    }
    UsageListLengths usageListLengths;
    if (!MeasureUsageLists(record, kind, tables.buttonCaps, usageListLengths)) return false;

    tables.data.reserve(tables.buttonCaps.size() + valueItems);
    AddButtonItems(tables.buttonCaps, usageListLengths, tables.data);
    AddValueItems(tables.valueCaps, tables.data);
    tables.dataLength = static_cast<uint32_t>(tables.data.size());
    return true;
}

}  // namespace

bool ReadHidCapabilities(HidDeviceInfo& hid) {
    if (!hid.preparsedData) return false;
    const HidCapabilityRecord& record = *hid.preparsedData;
    try {
        std::array<HidReportKindTables, kReportKindCount> built;
        for (ReportKind kind : kKinds) {
            if (!BuildKindTables(hid.caps, record, kind, built[static_cast<int>(kind)])) return false;
        }
        hid.kinds = std::move(built);
    } catch (const std::bad_alloc&) {
        DebugLog("no memory for the capability tables");
        return false;
    }
    return true;
}

bool OpenHidDeviceInfo(std::unique_ptr<HidDeviceInfo>& hid, platform::HidBus& bus, const std::string& devicePath) {
    hid = std::make_unique<HidDeviceInfo>();
    hid->handle = bus.open(devicePath);
    if (!hid->handle) {
        DebugLog("cannot open %s", devicePath.c_str());
        return false;
    }

    bool ok = false;
    HidCapabilityRecord record;
    std::string problem;
    if (hid->handle->capabilities(record, problem)) {
        hid->caps = record.collection.caps;
        hid->preparsedData = std::move(record);
        ok = true;
    } else {
        DebugLog("%s: %s", devicePath.c_str(), problem.c_str());
    }
    if (!hid->handle->attributes(hid->attributes)) {
        DebugLog("%s: the attributes cannot be read", devicePath.c_str());
        ok = false;
    }
    if (!ok) return false;
    if (!ReadHidCapabilities(*hid)) return false;
    const uint16_t longest =
        std::max(hid->caps.inputReportByteLength, hid->preparsedData->longestInputReportByteLength);
    hid->inputReportBuffer.assign(longest, 0);
    return true;
}

void ReleaseHidDeviceInfo(std::unique_ptr<HidDeviceInfo>& hid) { hid.reset(); }

}  // namespace qzdev
