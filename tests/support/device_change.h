// What a device-change callback was given, as tests record and compare it.
#pragma once

#include <ostream>

namespace qzdev::test {

struct DeviceChange {
    int type;
    int index;
    int event;
    bool operator==(const DeviceChange&) const = default;
};

inline void PrintTo(const DeviceChange& c, std::ostream* os) {
    *os << "(" << c.type << "," << c.index << "," << c.event << ")";
}

}  // namespace qzdev::test
