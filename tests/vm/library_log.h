// What the library hands the test program through its two callbacks: the
// decoded input records per unit (as text, by the type's record layout) and
// the device-change events.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace qzdev::vmtest {

struct DeviceChange {
    int type = 0;
    int index = 0;
    int event = 0;  // QZDEV_EVENT_ARRIVED or QZDEV_EVENT_REMOVED
    bool operator==(const DeviceChange&) const = default;
};
std::string Describe(const std::vector<DeviceChange>& changes);

// Registers both callbacks (after QZDEV_Init, which forgets them).
bool InstallCallbacks();
// Forgets what the callbacks recorded.
void ClearLog();

// The records the input callback received for a unit, in order.
std::vector<std::string> RecordsOf(int type, int index);
// Waits until the unit has received at least `count` records.
bool WaitForRecords(int type, int index, size_t count, std::chrono::milliseconds timeout);

// Delivers the library's device events on this (the controlling) thread
// until `count` device changes have been reported since the last
// TakeChanges, or the timeout passes; false then.
bool WaitForChanges(size_t count, std::chrono::milliseconds timeout);
// The device changes reported so far; forgets them.
std::vector<DeviceChange> TakeChanges();

}  // namespace qzdev::vmtest
