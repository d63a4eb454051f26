#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace qzdev::tool {

// qzdev caps [--json] [--collection N] [DEVICE|FILE|-]
// Reads a report descriptor from a present device (DEVICE), as hex text (or
// the first R: line of a hid-recorder recording) from FILE, or from `in`
// when FILE is "-" or missing, and prints the capabilities of one of its
// top-level collections; for a device whose system gives no descriptor,
// those the system reports. `args` are the words after "caps". Returns 0 on
// success, 1 when the device cannot be read, 2 on a usage error, unreadable
// input, a malformed descriptor or a missing collection (with a message on
// `err`).
int RunCapsCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace qzdev::tool
