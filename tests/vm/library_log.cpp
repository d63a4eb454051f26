/*
 * Collects what the library's two callbacks report and lets the test wait for it. Input records
 * arrive on read threads, so they sit behind a mutex and a condition variable. Device changes
 * arrive on the controlling thread, inside the wait itself, so they need no lock but do need that
 * thread to keep delivering events.
 */
#include "library_log.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <utility>

#include "platform/program_loop.h"
#include "platform/wake_event.h"
#include "qzdev.h"
#include "record_layout.h"

namespace qzdev::vmtest {

namespace {

// Guards g_records; OnInput adds to it while the controlling thread reads.
std::mutex g_mutex;
std::condition_variable g_recordsChanged;
std::map<std::pair<int, int>, std::vector<std::string>> g_records;
std::vector<DeviceChange> g_changes;  // controlling thread only

// Signalled by each device change, so that a wait for changes ends as soon
// as the last one is in.
platform::WakeEvent& ChangeWake() {
    static platform::WakeEvent wake;
    return wake;
}

// Runs on a unit's read thread.
int OnInput(int type, uint16_t index, const void* record) {
    const RecordLayout* layout = RecordLayoutForType(type);
    // A type without layout still adds an entry, so the count that WaitForRecords checks stays
    // right. The text is made before the lock is taken, which keeps the locked part short.
    std::string text =
        layout != nullptr ? FormatRecord(*layout, record) : std::string("(a record of a type without layout)");
    {
        std::lock_guard lock(g_mutex);
        g_records[{type, index}].push_back(std::move(text));
    }
    g_recordsChanged.notify_all();
    return 0;
}

// Runs on the controlling thread, inside QZDEV_HandleEvents.
int OnDeviceChange(int type, uint16_t index, int event) {
    g_changes.push_back({type, index, event});
    ChangeWake().signal();
    return 0;
}

}  // namespace

std::string Describe(const std::vector<DeviceChange>& changes) {
    std::string text = "[";
    for (const DeviceChange& c : changes) {
        if (text.size() > 1) text += ", ";
        text += "(" + std::to_string(c.type) + "," + std::to_string(c.index) + "," + std::to_string(c.event) + ")";
    }
    return text + "]";
}

bool InstallCallbacks() {
    return QZDEV_SetInputCallback(OnInput) == 1 && QZDEV_SetDeviceChangeCallback(OnDeviceChange) == 1;
}

void ClearLog() {
    std::lock_guard lock(g_mutex);
    g_records.clear();
    g_changes.clear();
}

std::vector<std::string> RecordsOf(int type, int index) {
    std::lock_guard lock(g_mutex);
    const auto found = g_records.find({type, index});
    return found == g_records.end() ? std::vector<std::string>{} : found->second;
}

bool WaitForRecords(int type, int index, size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(g_mutex);
    // The predicate is tested before the first sleep and again at the timeout, so a count of 0
    // returns true at once and the result tells whether enough records are in.
    return g_recordsChanged.wait_for(lock, timeout, [&] {
        const auto found = g_records.find({type, index});
        return (found == g_records.end() ? 0 : found->second.size()) >= count;
    });
}

bool WaitForChanges(size_t count, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Reset on each round, or the signal of an earlier change would end the next wait at once,
        // again and again, while the count is still short.
        ChangeWake().reset();
        if (g_changes.size() >= count) return true;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        // The changes come through the library's event descriptor (POSIX
        // systems) or the notification window's messages (Windows).
        if (platform::WaitDeliveringEvents(ChangeWake(), left) == platform::WaitEnd::Failed) return false;
    }
}

// Leaves the list empty, so the next WaitForChanges counts from zero.
std::vector<DeviceChange> TakeChanges() { return std::exchange(g_changes, {}); }

}  // namespace qzdev::vmtest
