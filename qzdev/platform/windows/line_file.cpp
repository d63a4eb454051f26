// Recordings are written on POSIX systems only so far.
#include "platform/line_file.h"

namespace qzdev::platform {

namespace {
constexpr const char* kNotAvailable = "writing recordings is not available on this platform yet";
}  // namespace

std::unique_ptr<LineFile> CreateLineFile(const std::string&, LineFileMode, std::string& problem, bool& exists) {
    exists = false;
    problem = kNotAvailable;
    return nullptr;
}

std::unique_ptr<LineFile> StandardOutputLineFile() { return nullptr; }

}  // namespace qzdev::platform
