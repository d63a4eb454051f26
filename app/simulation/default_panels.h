// The virtual panels of `--simulate` and `--simulate N`: copies of the
// built-in panel model, each on a port of its own with a serial number of
// its own, as N panels plugged into one machine would be. They bring none
// of the model's recorded input: they are worked by hand.
#pragma once

#include <string>
#include <vector>

#include "qzdev_internal.h"

namespace zephalchk {

// `count` panels: the first as the model describes it, each further one on
// the next port and with the next serial number. False, with `error`
// filled, only when the built-in model cannot be read.
bool DefaultPanels(int count, std::vector<qzdev::platform::sim::RecordedDevice>& panels,
                   qzdev::platform::sim::RecordingError& error);

// `text` with `add` added to the last number that ends before `end` (the
// digits keep their count, with leading zeros: "ZPH-000456" + 2 is
// "ZPH-000458"); with "-<add>" appended at `end` when there is none.
std::string AddToLastNumber(const std::string& text, size_t end, int add);

}  // namespace zephalchk
