// One open handle on a HID interface through hid.dll and the file calls.
// The unit handle is opened overlapped: its reads wait together with the
// unit's wake event (OverlappedReader), its writes wait for their own
// completion. The write thread's handle is a plain, blocking one.
#pragma once

#include <memory>
#include <string>

#include "platform/hid_bus.h"

namespace qzdev::platform::windows {

enum class HandleMode { Overlapped, Plain };

// Opens `path` for shared read and write; null when it cannot be opened.
std::unique_ptr<HidHandle> OpenHidInterface(const std::string& path, HandleMode mode);

}  // namespace qzdev::platform::windows
