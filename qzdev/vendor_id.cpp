#include "vendor_id.h"

#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/debug_log.h"
#include "text.h"

namespace qzdev {

std::optional<uint16_t> ParseVendorId(std::string_view text) {
    uint32_t value;
    if (!text::ParseHexDigits(text::WithoutHexPrefix(text), 4, value)) return std::nullopt;
    return static_cast<uint16_t>(value);
}

namespace {

// Says once per value that the setting is unusable: every identification
// reads it, and one line is enough to tell the user why nothing matches.
void WarnUnusable(const char* text, uint16_t fallback) {
    static std::mutex mutex;
    static std::string warnedFor;
    std::lock_guard lock(mutex);
    if (warnedFor == text) return;
    warnedFor = text;
    Warn("QZDEV_VENDOR_ID=\"%.64s\" is not a 16-bit hex number; using the built-in 0x%04X", text, fallback);
}

}  // namespace

uint16_t MakerVendorId() {
    constexpr uint16_t kDefault = QZDEV_DEFAULT_VENDOR_ID;
    const char* text = std::getenv("QZDEV_VENDOR_ID");
    if (text == nullptr) return kDefault;
    if (auto id = ParseVendorId(text)) return *id;
    WarnUnusable(text, kDefault);
    return kDefault;
}

}  // namespace qzdev
