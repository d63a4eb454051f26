// The KEY=VALUE lines of a sysfs uevent file (or of a kernel uevent
// message, whose fields are separated by NUL bytes instead of newlines).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qzdev::platform::linux_hid {

class Uevent {
public:
    // Lines without '=' are ignored; a key given twice keeps its first value.
    static Uevent Parse(std::string_view text);

    std::optional<std::string> get(std::string_view key) const;

private:
    std::vector<std::pair<std::string, std::string>> fields_;
};

}  // namespace qzdev::platform::linux_hid
