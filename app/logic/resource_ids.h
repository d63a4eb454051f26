// Numeric ids of the panel check's resources: its two dialog templates,
// the application icon, the three lamp strips and the text of the About
// command.
#pragma once

#include "dialog_view.h"

namespace zephalchk {

inline constexpr int kResourceAboutDialog = 100;
inline constexpr int kResourceAboutMenuText = 101;
inline constexpr int kResourceMainDialog = 102;
inline constexpr int kResourceIcon = 141;

// The lamp strips, 32 images of 16 x 16 pixels side by side, pure blue
// where a lamp is transparent.
constexpr int LampStripResource(LampSet set) {
    switch (set) {
    case LampSet::Grey: return 142;
    case LampSet::Dark: return 143;
    case LampSet::Lit: return 144;
    }
    return 0;
}

}  // namespace zephalchk
