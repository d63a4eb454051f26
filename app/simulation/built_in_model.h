// The panel model built into the program (models/zephal-v2.rec, copied into
// it by the build), so that the simulate mode needs no file: it works from
// an installed program as from the source tree.
#pragma once

#include <string_view>

namespace zephalchk {

std::string_view BuiltInPanelModelText();

// The name under which errors in it are reported.
inline constexpr char kBuiltInPanelModelName[] = "zephal-v2.rec (built in)";

}  // namespace zephalchk
