#include "library_log.h"

#include <poll.h>

#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <utility>

#include "qzdev.h"
#include "record_layout.h"

namespace qzdev::vmtest {

namespace {

std::mutex g_mutex;
std::condition_variable g_recordsChanged;
std::map<std::pair<int, int>, std::vector<std::string>> g_records;
std::vector<DeviceChange> g_changes;  // controlling thread only

// Runs on a unit's read thread.
int OnInput(int type, uint16_t index, const void* record) {
    const RecordLayout* layout = RecordLayoutForType(type);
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
    return g_recordsChanged.wait_for(lock, timeout, [&] {
        const auto found = g_records.find({type, index});
        return (found == g_records.end() ? 0 : found->second.size()) >= count;
    });
}

bool WaitForChanges(size_t count, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (g_changes.size() >= count) return true;
        const int fd = QZDEV_GetEventDescriptor();
        if (fd < 0) return false;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd fds{fd, POLLIN, 0};
        const int ready = poll(&fds, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) return false;
        if (ready > 0) QZDEV_HandleEvents();
    }
}

std::vector<DeviceChange> TakeChanges() { return std::exchange(g_changes, {}); }

}  // namespace qzdev::vmtest
