/*
 * Helpers for the tool's commands: number parsing that accepts a word only when it is consumed to
 * its end, and uniform wording for usage errors.
 */
#include "command_line.h"

#include <charconv>
#include <cmath>

namespace qzdev::tool {

bool IsHelp(const std::string& word) { return word == "--help" || word == "-h"; }

bool ParseWholeNumber(const std::string& text, uint64_t min, uint64_t max, uint64_t& value) {
    const char* end = text.data() + text.size();
    uint64_t parsed = 0;
    const auto [at, ec] = std::from_chars(text.data(), end, parsed);
    // For an unsigned type from_chars takes no sign or leading space, and the end check rejects
    // "12x"; value stays untouched on failure.
    if (text.empty() || ec != std::errc() || at != end || parsed < min || parsed > max) return false;
    value = parsed;
    return true;
}

std::string NumberRangeProblem(const std::string& what, uint64_t min, uint64_t max) {
    return what + " needs a whole number from " + std::to_string(min) + " to " + std::to_string(max);
}

int UsageError(std::ostream& err, const std::string& command, const std::string& message) {
    err << "qzdev " << command << ": " << message << "\n"
        << "Try 'qzdev " << command << " --help'.\n";
    return kExitUsage;
}

bool ParseSeconds(const std::string& text, double& value) {
    size_t used = 0;
    try {
        value = std::stod(text, &used);
    } catch (...) {
        return false;
    }
    // "5s" stops with used at 1 of 2 and fails; value has already been overwritten by then.
    return used == text.size() && std::isfinite(value) && value >= 0 && value < 1e9;
}

}  // namespace qzdev::tool
