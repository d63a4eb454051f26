// A simulated bus made from recording files, whose devices send their
// recorded input reports at the recorded times, counted from the moment
// their units have begun to read. This is what the environment variable
// QZDEV_SIMULATE gives any program that uses the library.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/sim/recording.h"
#include "platform/sim/sim_bus.h"

namespace qzdev::platform::sim {

// The bus with every device of the files, in order; null, with `error`
// filled, when a file cannot be read.
std::shared_ptr<SimBus> MakeRecordedBus(const std::vector<std::string>& files, RecordingError& error);

// Splits a list of files separated by ':' (empty entries are skipped).
std::vector<std::string> SplitFileList(const std::string& list);

}  // namespace qzdev::platform::sim
