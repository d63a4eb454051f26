#include "platform/linux/device_path.h"

#include <array>
#include <cstdio>

namespace qzdev::platform::linux_hid {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool NeedsEscape(unsigned char c) {
    return c < '!' || c > '~' || c == '%' || c == '#' || c == '@' || c == '~';
}

std::string Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (NeedsEscape(c)) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += ch;
        }
    }
    return out;
}

// FNV-1a, 64 bits: a short, fixed stand-in for a field too long to spell out.
std::string Hashed(std::string_view text) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (const char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ull;
    }
    std::string out = "~";
    for (int shift = 60; shift >= 0; shift -= 4) out += kHex[(h >> shift) & 0xF];
    return out;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string BuildDevicePath(const DevicePathParts& parts) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "hid:%04X:%08X:%08X:", parts.bus, parts.vendor, parts.product);

    // Fields in the order in which they give way when the path is too long.
    struct Field {
        const std::string& raw;
        std::string text;
    };
    std::array<Field, 3> fields{Field{parts.serial, Escape(parts.serial)},
                                Field{parts.phys, Escape(parts.phys)},
                                Field{parts.instance, Escape(parts.instance)}};
    auto compose = [&] {
        std::string path = prefix + fields[1].text;
        if (!parts.serial.empty()) path += "#" + fields[0].text;
        if (!parts.instance.empty()) path += "@" + fields[2].text;
        return path;
    };

    std::string path = compose();
    for (Field& field : fields) {
        if (path.size() <= kMaxDevicePathLength) break;
        if (field.raw.empty()) continue;
        field.text = Hashed(field.raw);
        path = compose();
    }
    return path;
}

bool SameDevicePath(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

}  // namespace qzdev::platform::linux_hid
