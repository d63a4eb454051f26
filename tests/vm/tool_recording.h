// The qzdev tool's record command against the kernel: a recording taken of a
// uhid device while another process (a monitor) has it open plays back what
// the monitor saw, and lists as the real unit lists.
#pragma once

#include <string>
#include <vector>

#include "checks.h"
#include "test_devices.h"

namespace qzdev::vmtest {

// `tool` is the qzdev program; the devices are present and the library of
// this process is closed.
void RecordingsPlayBack(Checks& c, std::vector<TestDevice>& devices, const std::string& tool);

}  // namespace qzdev::vmtest
