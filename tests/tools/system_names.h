// What the tool tests need that each system names its own way
// (system_names_<system>.cpp).
#pragma once

#include <string>

#include "support/program_run.h"

namespace qzdev::test {

struct SystemNames {
    std::string notAHidDevice;  // a device that exists and is not HID
    std::string missingDevice;  // a HID device path that names nothing
    std::string endlessFile;    // a file that never ends; empty where there is none
};

extern const SystemNames kSystemNames;

// Makes `call` run with a limit of `kibibytes` on the size of files it
// writes, a write past it failing instead of ending the program; false where
// the system has no such limit for a process.
bool LimitFileSize(ProgramCall& call, int kibibytes);

}  // namespace qzdev::test
