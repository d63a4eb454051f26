// One input report read from a handle opened with FILE_FLAG_OVERLAPPED: a
// HID interface or the simulated bus's named pipe. The read waits on its
// completion together with the unit's wake event; when the wake event comes
// first the read is cancelled (CancelIoEx) and its completion waited for, so
// that neither buffer nor handle goes while the system may still write.
#pragma once

#include <cstdint>
#include <span>

#include "platform/hid_bus.h"
#include "platform/wake_event.h"

namespace qzdev::platform::windows {

class OverlappedReader {
public:
    OverlappedReader();
    ~OverlappedReader();
    OverlappedReader(const OverlappedReader&) = delete;
    OverlappedReader& operator=(const OverlappedReader&) = delete;

    // Reads one report from `handle` (a HANDLE) into `buffer`, which is
    // zeroed past the bytes read; a longer report is cut to the buffer.
    // Reports arrive as Windows delivers them: byte 0 is the report ID.
    ReadResult read(void* handle, std::span<uint8_t> buffer, WakeEvent& wake);
    // The system error code of the last read that did not give a report.
    uint32_t lastError() const { return lastError_; }

private:
    void* completion_;  // manual-reset event of the OVERLAPPED record
    uint32_t lastError_ = 0;
};

// True for the errors that mean the device is gone for good.
bool MeansDeviceGone(uint32_t error);

}  // namespace qzdev::platform::windows
