#include "drivers/drave_decode.h"

#include <cstdio>

#include "drivers/report_bytes.h"

namespace qzdev::drivers {

DraveInputState DecodeDraveInput(std::span<const uint8_t> report) {
    DraveInputState state{};
    state.code = ByteAt(report, 1);
    return state;
}

std::string DraveInputTrace(std::span<const uint8_t> report) {
    char line[48];
    const int n = std::snprintf(line, sizeof line, "DRAVE report: %02X %02X %02X %02X %02X \n",
                                unsigned{ByteAt(report, 0)}, unsigned{ByteAt(report, 1)},
                                unsigned{ByteAt(report, 2)}, unsigned{ByteAt(report, 3)},
                                unsigned{ByteAt(report, 4)});
    return std::string(line, n > 0 ? static_cast<size_t>(n) : 0);
}

}  // namespace qzdev::drivers
