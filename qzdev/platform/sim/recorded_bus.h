// A simulated bus made from recording files, whose devices play their
// recorded lines at the recorded times, counted from the moment their units
// have begun to read. This is what the environment variable QZDEV_SIMULATE
// gives any program that uses the library.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/sim/recording_player.h"
#include "platform/sim/sim_bus.h"

namespace qzdev::platform::sim {

// The bus with every device of the files that `list` names (separated by
// ':'), in order. An entry that cannot be used (empty, missing, malformed)
// is left out, and `problems` gets one line for it: which entry and why.
std::shared_ptr<SimBus> MakeRecordedBus(const std::string& list, std::vector<std::string>& problems);

// The devices a bus made by MakeRecordedBus plays; null for any other bus.
const RecordedDevices* RecordedDevicesOf(const HidBus& bus);

// Splits a list of files separated by ':' or ';' (the separator of Windows
// lists), empty entries included; the ':' of a drive letter ("C:\\x.rec")
// separates nothing.
std::vector<std::string> SplitFileList(const std::string& list);

}  // namespace qzdev::platform::sim
