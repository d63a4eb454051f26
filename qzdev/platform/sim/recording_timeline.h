// The timed lines of recorded devices (input reports, pulls and plugs) in
// the order they are played: by time; equal times by file, then by line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/sim/recording.h"

namespace qzdev::platform::sim {

struct PlayStep {
    enum class Kind { Report, Unplug, Plug };
    Kind kind = Kind::Report;
    int line = 0;  // of the step's line in its file
    double seconds = 0;
    size_t device = 0;                            // index into the devices given
    const std::vector<uint8_t>* bytes = nullptr;  // the report; null for a pull or plug
};

// `fileOf[d]` is the position, among the files read, of the file that
// device d came from (missing entries count as file 0). The steps point
// into `devices`, which must outlive them.
std::vector<PlayStep> PlayOrder(const std::vector<RecordedDevice>& devices, const std::vector<size_t>& fileOf);

}  // namespace qzdev::platform::sim
