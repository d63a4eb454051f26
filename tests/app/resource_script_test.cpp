// The Windows resource script kept in app/win32/ is the one the dialog
// templates make, so the Windows dialog and the Qt one share one layout.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "resource_script.h"

namespace zephalchk::test {
namespace {

TEST(ResourceScriptTest, KeptScriptIsTheOneTheTemplatesMake) {
    std::ifstream in(ZEPHALCHK_RESOURCE_SCRIPT, std::ios::binary);
    ASSERT_TRUE(in) << "cannot read " << ZEPHALCHK_RESOURCE_SCRIPT;
    std::stringstream kept;
    kept << in.rdbuf();
    EXPECT_EQ(kept.str(), ResourceScript())
        << "write it again: zephalchk_make_resource_script > app/win32/zephalchk.rc";
}

TEST(ResourceScriptTest, CaptionsStylesAndGroupsAreWrittenAsTheResourceCompilerReadsThem) {
    const std::string script = ResourceScript();
    const char* lines[] = {
        // Quotes doubled; the font and the main window's own task-bar button.
        "    CONTROL \"\"\"123 ...\"\" Pattern\", 1040, \"Button\", BS_PUSHBUTTON | WS_TABSTOP, 29, 28, 76, 14\n",
        "FONT 8, \"MS Sans Serif\", 0, 0, 0x1\n",
        "EXSTYLE WS_EX_APPWINDOW\n",
        // A line break escaped; "&&" left for the control to show as "&".
        "    CONTROL \"VERT\\nSPEED\", 1019, \"Static\", SS_CENTER, 253, 120, 46, 16\n",
        "move toggles && DISENGAGE",
        // The three radio buttons are one group, begun by the first.
        "    CONTROL \"All On\", 1043, \"Button\", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 168, 264, 67, 10\n",
        "    CONTROL \"Track Switches\", 1042, \"Button\", BS_AUTORADIOBUTTON | WS_TABSTOP, 168, 288, 67, 10\n",
        // The knob sliders with ticks on both sides; the About icon by its id.
        "    CONTROL \"\", 1003, \"msctls_trackbar32\", TBS_VERT | TBS_AUTOTICKS | TBS_BOTH | WS_TABSTOP, 259, 67, 29, "
        "49\n",
        "    CONTROL 141, -1, \"Static\", SS_ICON, 31, 47, 21, 20\n",
    };
    for (const char* line : lines) EXPECT_NE(script.find(line), std::string::npos) << line;
}

}  // namespace
}  // namespace zephalchk::test
