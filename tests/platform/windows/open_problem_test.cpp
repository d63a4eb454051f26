// Why a HID interface does not open, as a Windows user is told it: the
// system's errors that a user can act on, each with what to do.
#include <gtest/gtest.h>

#include "platform/windows/open_problem.h"

namespace qzdev {
namespace {

using platform::OpenProblem;
using platform::windows::DiagnoseOpen;
using platform::windows::OpenProblemOfError;

TEST(WindowsOpenProblem, SystemErrorsBecomeReasonsWithWhatToDo) {
    struct Case {
        uint32_t error;
        const char* reason;
        const char* hint;
    };
    const Case cases[] = {
        {5, "cannot open: access denied (another program holds the device for itself", "close the programs"},
        {32, "cannot open: another program has the device open and shares it with none", "close the programs"},
        {2, "cannot open: the device is gone", "'qzdev list --all' shows"},
        {0x48F, "cannot open: the device is gone", "'qzdev list --all' shows"},
        {123, "cannot open: this is no device interface path", "'qzdev list --all' shows"},
        {31, "cannot open: the device does not answer", "unplug it and plug it in again"},
        {1450, "cannot open: the system is short of resources", "close other programs"},
    };
    for (const Case& c : cases) {
        const OpenProblem problem = OpenProblemOfError(c.error);
        EXPECT_EQ(problem.reason.rfind(c.reason, 0), 0u) << c.error << ": " << problem.reason;
        EXPECT_NE(problem.hint.find(c.hint), std::string::npos) << c.error << ": " << problem.hint;
    }
    // Any other error in the system's own words, with its number.
    const OpenProblem other = OpenProblemOfError(19);
    EXPECT_EQ(other.reason.rfind("cannot open: ", 0), 0u) << other.reason;
    EXPECT_GT(other.reason.size(), std::string("cannot open:  (error 19)").size()) << other.reason;
    EXPECT_EQ(other.reason.substr(other.reason.size() - 11), " (error 19)") << other.reason;
}

TEST(WindowsOpenProblem, APathNoPresentInterfaceHasIsGone) {
    const OpenProblem problem =
        DiagnoseOpen("\\\\?\\hid#vid_ffff&pid_0064#7&0&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}");
    EXPECT_EQ(problem.reason, "cannot open: the device is gone");
}

}  // namespace
}  // namespace qzdev
