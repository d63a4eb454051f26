#include "vendor_id.h"

#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/debug_log.h"

namespace qzdev {

std::optional<uint16_t> ParseVendorId(std::string_view text) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
    if (text.empty() || text.size() > 4) return std::nullopt;
    uint16_t value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return std::nullopt;
        value = static_cast<uint16_t>(value * 16 + digit);
    }
    return value;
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
