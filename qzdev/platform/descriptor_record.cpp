/*
 * Turns report descriptor bytes into a capability record by parsing and then converting, stopping
 * at the first failure with its reason in `problem`.
 */
#include "platform/descriptor_record.h"

#include "descriptor/parser.h"

namespace qzdev::platform {

bool RecordFromDescriptor(const std::vector<uint8_t>* descriptor, HidCapabilityRecord& out, std::string& problem) {
    // Only null means unreadable; an empty descriptor still goes to the parser.
    if (descriptor == nullptr) {
        problem = "the report descriptor cannot be read";
        return false;
    }
    ParsedDescriptor parsed;
    DescriptorError error;
    if (!ParseReportDescriptor(*descriptor, parsed, error)) {
        problem = "report descriptor rejected at byte " + std::to_string(error.offset) + ": " + error.reason;
        return false;
    }
    if (!CapabilityRecordOf(parsed, out)) {
        problem = "the report descriptor has no top-level collection";
        return false;
    }
    return true;
}

}  // namespace qzdev::platform
