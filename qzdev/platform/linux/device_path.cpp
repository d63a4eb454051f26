/*
 * Builds a path from a fixed-width prefix and three escaped text fields, then swaps fields for
 * hashes, one at a time, until the result fits the length limit. Comparison is separate and works
 * on finished paths, ignoring ASCII case.
 */
#include "platform/linux/device_path.h"

#include <array>

#include "text.h"

namespace qzdev::platform::linux_hid {

namespace {

// '~' is printable but escaped too, so a field that starts with a bare '~' can only be a hash. A
// space becomes "%20".
bool NeedsEscape(unsigned char c) { return c < '!' || c > '~' || c == '%' || c == '#' || c == '@' || c == '~'; }

std::string Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (NeedsEscape(c)) {
            out += '%';
            out += text::HexNumber(c, 2, text::HexCase::Upper);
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
    return "~" + text::HexNumber(static_cast<uint32_t>(h >> 32), 8, text::HexCase::Upper) +
           text::HexNumber(static_cast<uint32_t>(h), 8, text::HexCase::Upper);
}

}  // namespace

std::string BuildDevicePath(const DevicePathParts& parts) {
    const std::string prefix = "hid:" + text::HexNumber(parts.bus, 4, text::HexCase::Upper) + ":" +
                               text::HexNumber(parts.vendor, 8, text::HexCase::Upper) + ":" +
                               text::HexNumber(parts.product, 8, text::HexCase::Upper) + ":";

    // Fields in the order in which they give way when the path is too long.
    struct Field {
        // Refers into `parts`, so the hash covers the unescaped bytes.
        const std::string& raw;
        std::string text;
    };
    std::array<Field, 3> fields{Field{parts.serial, Escape(parts.serial)}, Field{parts.phys, Escape(parts.phys)},
                                Field{parts.instance, Escape(parts.instance)}};
    auto compose = [&] {
        // The phys comes first in the path although it is second in `fields`, which is ordered for
        // shortening.
        std::string path = prefix + fields[1].text;
        if (!parts.serial.empty()) path += "#" + fields[0].text;
        if (!parts.instance.empty()) path += "@" + fields[2].text;
        return path;
    };

    std::string path = compose();
    // With all three hashed the path has 27 + 17 + 18 + 18 = 80 characters, so the loop always
    // ends within the limit.
    for (Field& field : fields) {
        if (path.size() <= kMaxDevicePathLength) break;
        // Hashing an empty phys would lengthen the path by 17 characters.
        if (field.raw.empty()) continue;
        field.text = Hashed(field.raw);
        path = compose();
    }
    return path;
}

bool SameDevicePath(std::string_view a, std::string_view b) { return text::EqualIgnoringAsciiCase(a, b); }

}  // namespace qzdev::platform::linux_hid
