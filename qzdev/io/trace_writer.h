// The trace lines that drivers write on standard output (raw reports of the
// small devices, DRAVE traffic, the traced output send): each is written
// whole with one call, so that lines of other units' threads never land
// inside it, and a reader that has gone away loses the line and nothing else.
#pragma once

#include <cstdint>
#include <new>
#include <span>
#include <string>
#include <string_view>

namespace qzdev {

// Writes one or more complete lines. Any thread.
void WriteTrace(std::string_view text);

// Builds the text and writes it; text that cannot be built for lack of
// memory is left out. Any thread.
template <class Build>
void WriteTraceLine(Build build) {
    try {
        const std::string text = build();
        WriteTrace(text);
    } catch (const std::bad_alloc&) {
    }
}

}  // namespace qzdev
