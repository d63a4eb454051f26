#include "tools/system_names.h"

namespace qzdev::test {

// The HID interface class in the form the system gives device paths.
const SystemNames kSystemNames{"NUL", "\\\\?\\hid#vid_ffff&pid_0064#7&0&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}",
                               ""};

// Windows limits the size of no process's files.
bool LimitFileSize(ProgramCall&, int) { return false; }

}  // namespace qzdev::test
