// Whether the program has somewhere to show its windows, asked before Qt
// starts: Qt's platform plugin ends the program with an abort when it finds
// no display, which tells a user nothing.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zephalchk {

// True when DISPLAY or WAYLAND_DISPLAY names a display, or a platform is
// chosen (QT_QPA_PLATFORM, or Qt's -platform option among `arguments`).
// `environment` answers a variable's value, or null when it is not set.
bool DisplayAvailable(const std::function<const char*(const char*)>& environment,
                      const std::vector<std::string>& arguments);

// What the program says on standard error when there is none.
inline constexpr char kNoDisplayMessage[] =
    "zephalchk: no display found (DISPLAY and WAYLAND_DISPLAY are not set); run it on a desktop, "
    "or set QT_QPA_PLATFORM=offscreen to run it without showing its windows\n";

}  // namespace zephalchk
