#include "tools/system_names.h"

namespace qzdev::test {

const SystemNames kSystemNames{"/dev/null", "/nonexistent/hidraw0", "/dev/zero"};

bool LimitFileSize(ProgramCall& call, int kibibytes) {
    // ulimit -f counts blocks of 1024 bytes; the signal a write past it
    // raises is ignored, so the write fails with EFBIG.
    std::vector<std::string> words{"-c", "ulimit -f " + std::to_string(kibibytes) + "; trap '' XFSZ; exec \"$0\" \"$@\"",
                                   call.program};
    words.insert(words.end(), call.arguments.begin(), call.arguments.end());
    call.program = "sh";
    call.arguments = std::move(words);
    return true;
}

}  // namespace qzdev::test
