#include "input_dispatch.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

#include "platform/named_mutex.h"

namespace qzdev {

namespace {

const char* g_inputMutexName = "QZDev_MtxInputCallback";
constexpr std::chrono::milliseconds kInputMutexWait{1000};

std::atomic<QZDEV_InputCallback> g_inputCallback{nullptr};
std::atomic<QZDEV_DeviceChangeCallback> g_changeCallback{nullptr};

// The input mutex is opened once per process and kept: read threads may be
// waiting on it at any moment, so it is never closed or re-created. "Forget"
// only stops dispatch from using it.
std::once_flag g_mutexOnce;
std::unique_ptr<platform::NamedMutex> g_mutex;
std::atomic<bool> g_mutexInUse{false};

thread_local int t_callbackDepth = 0;

struct CallbackScope {
    CallbackScope() { ++t_callbackDepth; }
    ~CallbackScope() { --t_callbackDepth; }
};

}  // namespace

void OverrideInputMutexName(const char* name) { g_inputMutexName = name; }

bool InsideCallback() { return t_callbackDepth > 0; }

void DispatchInput(int typeCode, uint16_t unitIndex, const void* record) {
    if (!g_mutexInUse.load(std::memory_order_acquire)) return;
    platform::NamedMutex& mutex = *g_mutex;
    if (!mutex.lockFor(kInputMutexWait)) return;
    if (QZDEV_InputCallback callback = g_inputCallback.load(std::memory_order_acquire)) {
        CallbackScope scope;
        callback(typeCode, unitIndex, record);
    }
    mutex.unlock();
}

int SetInputCallback(QZDEV_InputCallback callback) {
    if (callback == nullptr) return 0;
    std::call_once(g_mutexOnce, [] { g_mutex = platform::OpenNamedMutex(g_inputMutexName); });
    if (!g_mutex) {
        g_inputCallback.store(nullptr);
        g_mutexInUse.store(false);
        return 0;
    }
    g_mutexInUse.store(true, std::memory_order_release);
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
    g_mutexInUse.store(false, std::memory_order_release);
    g_changeCallback.store(nullptr, std::memory_order_release);
}

void NotifyDeviceChange(int typeCode, uint16_t unitIndex, int event) {
    if (QZDEV_DeviceChangeCallback callback = g_changeCallback.load(std::memory_order_acquire)) {
        CallbackScope scope;
        callback(typeCode, unitIndex, event);
    }
}

}  // namespace qzdev
