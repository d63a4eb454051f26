/*
 * Splits text at newlines or NUL bytes into key and value pairs, kept in input order and searched
 * linearly.
 */
#include "platform/linux/uevent.h"

namespace qzdev::platform::linux_hid {

Uevent Uevent::Parse(std::string_view text) {
    Uevent result;
    while (!text.empty()) {
        // The explicit length keeps the NUL in the separator set; without it the literal would end
        // there.
        const size_t end = text.find_first_of(std::string_view("\n\0", 2));
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Only the first '=' splits: "A=b=c" gives "A" and "b=c".
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos || eq == 0) continue;
        const std::string_view key = line.substr(0, eq);
        if (result.get(key)) continue;
        result.fields_.emplace_back(std::string(key), std::string(line.substr(eq + 1)));
    }
    return result;
}

std::optional<std::string> Uevent::get(std::string_view key) const {
    for (const auto& [k, v] : fields_)
        if (k == key) return v;
    return std::nullopt;
}

}  // namespace qzdev::platform::linux_hid
