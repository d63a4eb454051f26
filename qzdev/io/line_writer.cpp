/*
 * Appends the line end before writing, so that both go out in one write.
 */
#include "io/line_writer.h"

#include "platform/standard_output.h"

namespace qzdev {

bool WriteLines(std::string_view text) { return platform::WriteStandardOutput(text); }

bool WriteLine(std::string line) {
    line += '\n';
    return WriteLines(line);
}

}  // namespace qzdev
