// The --log-reports lines: every report a simulated device receives, in the
// form the qzdev tool prints it,
//   out <type> <unit index> feature|output <hex bytes, report ID first>
// one whole line per report, since reports come on several threads at once.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace zephalchk {

std::string ReportLine(int typeCode, int unitIndex, bool feature, std::span<const uint8_t> bytes);

// Writes `line` and a newline with one write (more only when the stream
// takes part of it). Any thread.
void WriteWholeLine(int fd, std::string line);

}  // namespace zephalchk
