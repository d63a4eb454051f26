// Arbitrary input for the caps command, read as from standard input: the
// hex-text reader, then the parser, then both printers. Byte 0 picks the
// printer and the collection; the rest is the text.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "caps_command.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t choice = data[0];
    std::istringstream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    std::ostringstream out, err;
    std::vector<std::string> args;
    if (choice & 1) args.push_back("--json");
    args.push_back("--collection");
    args.push_back(std::to_string((choice >> 1) & 3));
    args.push_back("-");
    const int status = qzdev::tool::RunCapsCommand(args, in, out, err);
    if (status != 0 && err.str().empty()) __builtin_trap();
    return 0;
}
