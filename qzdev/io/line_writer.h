// Lines on standard output that may come from several threads at once: the
// drivers' trace lines (raw reports of the small devices, DRAVE traffic, the
// traced output send), the lines of the qzdev tool's sessions and the panel
// check's report log. Each call writes its text whole with one write, so
// that lines of other threads never land inside it, and flushes it, so that
// it reaches the reader at once; a reader that has gone away loses the text
// and nothing else.
#pragma once

#include <cstdint>
#include <new>
#include <span>
#include <string>
#include <string_view>

namespace qzdev {

// Writes one or more complete lines. False (errno says why) when the text
// could not be written. Any thread.
bool WriteLines(std::string_view text);

// Writes `line` and a line end, as WriteLines does.
bool WriteLine(std::string line);

// Builds the text and writes it; text that cannot be built for lack of
// memory is left out. Any thread.
template <class Build>
void WriteTraceLine(Build build) {
    try {
        const std::string text = build();
        WriteLines(text);
    } catch (const std::bad_alloc&) {
    }
}

}  // namespace qzdev
