/*
 * Formats a received report as one text line and writes such lines straight to a file descriptor,
 * past stdio's buffer.
 */
#include "report_log.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "qzdev_internal.h"

namespace zephalchk {

std::string ReportLine(int typeCode, int unitIndex, bool feature, std::span<const uint8_t> bytes) {
    std::string line =
        "out " + std::to_string(typeCode) + ' ' + std::to_string(unitIndex) + (feature ? " feature" : " output");
    qzdev::text::AppendHexBytes(line, bytes, qzdev::text::HexCase::Lower);
    return line;
}

void WriteWholeLine(int fd, std::string line) {
    // Joined to the line first, so that text and newline go out in the same write.
    line += '\n';
    // What went to the same stream through stdio comes first.
    std::fflush(stdout);
    const char* at = line.data();
    size_t left = line.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, at, left);
        if (written < 0 && errno == EINTR) continue;
        // An error other than an interrupted call drops the rest of the line without telling the
        // caller.
        if (written <= 0) return;
        at += written;
        left -= static_cast<size_t>(written);
    }
}

}  // namespace zephalchk
