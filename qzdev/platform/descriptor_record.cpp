#include "platform/descriptor_record.h"

#include "descriptor/parser.h"
#include "platform/debug_log.h"

namespace qzdev::platform {

bool RecordFromDescriptor(const std::string& path, const std::vector<uint8_t>* descriptor,
                          HidCapabilityRecord& out) {
    if (descriptor == nullptr) {
        DebugLog("%s: the report descriptor cannot be read", path.c_str());
        return false;
    }
    ParsedDescriptor parsed;
    DescriptorError error;
    if (!ParseReportDescriptor(*descriptor, parsed, error)) {
        DebugLog("%s: report descriptor rejected at byte %zu: %s", path.c_str(), error.offset,
                 error.reason.c_str());
        return false;
    }
    if (!CapabilityRecordOf(parsed, out)) {
        DebugLog("%s: the report descriptor has no top-level collection", path.c_str());
        return false;
    }
    return true;
}

}  // namespace qzdev::platform
