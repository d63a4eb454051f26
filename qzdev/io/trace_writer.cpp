#include "io/trace_writer.h"

#include "platform/standard_output.h"

namespace qzdev {

void WriteTrace(std::string_view text) { platform::WriteStandardOutput(text); }

void AppendHexBytes(std::string& out, std::span<const uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out.reserve(out.size() + 3 * bytes.size());
    for (const uint8_t b : bytes) {
        out += ' ';
        out += kDigits[b >> 4];
        out += kDigits[b & 0x0F];
    }
}

}  // namespace qzdev
