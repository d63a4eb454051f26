/*
 * Looks for a sign of a display in three environment variables, then in the arguments; it tests
 * that one is given, not that it can be used.
 */
#include "display_check.h"

#include <algorithm>

namespace zephalchk {

bool DisplayAvailable(const std::function<const char*(const char*)>& environment,
                      const std::vector<std::string>& arguments) {
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = environment(variable);
        // A variable set to an empty value counts as not set.
        if (value != nullptr && *value != '\0') return true;
    }
    // Qt reads its options with one dash or two.
    return std::any_of(arguments.begin(), arguments.end(),
                       [](const std::string& argument) { return argument == "-platform" || argument == "--platform"; });
}

}  // namespace zephalchk
