#include "input_dispatch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/debug_log.h"
#include "platform/named_mutex.h"

namespace qzdev {

namespace {

const char* g_inputMutexName = "QZDev_MtxInputCallback";
constexpr std::chrono::milliseconds kInputMutexWait{1000};

std::atomic<QZDEV_InputCallback> g_inputCallback{nullptr};
std::atomic<QZDEV_DeviceChangeCallback> g_changeCallback{nullptr};

// The locks that order the input callbacks, made at a registration and kept
// for the life of the process: read threads may be waiting on them at any
// moment, so neither is closed or replaced. The process lock is taken first,
// so that callbacks run one at a time within the process even where the
// shared input mutex cannot be had (and while it is added at a later
// registration); the input mutex then orders them with the user's other
// processes. "Forget" only stops dispatch from using them.
std::mutex g_registration;
std::atomic<platform::NamedMutex*> g_processLock{nullptr};
std::atomic<platform::NamedMutex*> g_inputMutex{nullptr};
std::atomic<bool> g_dispatching{false};

thread_local int t_callbackDepth = 0;

struct CallbackScope {
    CallbackScope() { ++t_callbackDepth; }
    ~CallbackScope() { --t_callbackDepth; }
};

// Makes the locks still missing; false when not even the process lock can
// be had. A failed open of the input mutex is tried again next time.
bool MakeInputLocks() {
    std::lock_guard lock(g_registration);
    if (g_processLock.load(std::memory_order_acquire) == nullptr) {
        std::unique_ptr<platform::NamedMutex> process = platform::MakeProcessMutex();
        if (!process) return false;
        g_processLock.store(process.release(), std::memory_order_release);
    }
    if (g_inputMutex.load(std::memory_order_acquire) == nullptr) {
        if (std::unique_ptr<platform::NamedMutex> shared = platform::OpenNamedMutex(g_inputMutexName)) {
            g_inputMutex.store(shared.release(), std::memory_order_release);
        } else {
            DebugLog(
                "input mutex %s cannot be had: input callbacks are ordered within this process only "
                "until a later registration gets it",
                g_inputMutexName);
        }
    }
    return true;
}

}  // namespace

void OverrideInputMutexName(const char* name) { g_inputMutexName = name; }

bool InsideCallback() { return t_callbackDepth > 0; }

void DispatchInput(int typeCode, uint16_t unitIndex, const void* record) {
    if (!g_dispatching.load(std::memory_order_acquire)) return;
    // Both locks within kInputMutexWait in all, counted from the first one
    // that is busy: free locks, as nearly always, cost no look at the clock.
    std::optional<std::chrono::steady_clock::time_point> deadline;
    auto lock = [&deadline](platform::NamedMutex& mutex) {
        if (mutex.lockFor(std::chrono::milliseconds(0))) return true;
        const auto now = std::chrono::steady_clock::now();
        if (!deadline) deadline = now + kInputMutexWait;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - now);
        return mutex.lockFor(std::max(left, std::chrono::milliseconds(0)));
    };
    platform::NamedMutex* process = g_processLock.load(std::memory_order_acquire);
    if (!lock(*process)) return;
    platform::NamedMutex* shared = g_inputMutex.load(std::memory_order_acquire);
    if (shared != nullptr && !lock(*shared)) {
        process->unlock();
        return;
    }
    if (QZDEV_InputCallback callback = g_inputCallback.load(std::memory_order_acquire)) {
        CallbackScope scope;
        callback(typeCode, unitIndex, record);
    }
    if (shared != nullptr) shared->unlock();
    process->unlock();
}

int SetInputCallback(QZDEV_InputCallback callback) {
    if (callback == nullptr) return 0;
    if (!MakeInputLocks()) {
        g_inputCallback.store(nullptr);
        g_dispatching.store(false);
        return 0;
    }
    g_dispatching.store(true, std::memory_order_release);
    g_inputCallback.store(callback, std::memory_order_release);
    return 1;
}

int SetDeviceChangeCallback(QZDEV_DeviceChangeCallback callback) {
    if (callback == nullptr) return 0;
    g_changeCallback.store(callback, std::memory_order_release);
    return 1;
}

void ForgetCallbacks() {
    g_inputCallback.store(nullptr, std::memory_order_release);
    g_dispatching.store(false, std::memory_order_release);
    g_changeCallback.store(nullptr, std::memory_order_release);
}

void NotifyDeviceChange(int typeCode, uint16_t unitIndex, int event) {
    if (QZDEV_DeviceChangeCallback callback = g_changeCallback.load(std::memory_order_acquire)) {
        CallbackScope scope;
        callback(typeCode, unitIndex, event);
    }
}

}  // namespace qzdev
