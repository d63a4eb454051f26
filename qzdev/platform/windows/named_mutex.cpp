// The named mutex as a Windows mutex object of the session's namespace
// (CreateMutexA), as every process of the user's session finds it by name.
// A holder that ended without releasing it leaves it abandoned; the next
// wait gets it (WAIT_ABANDONED) and that counts as acquired. Each name is
// opened once per process and the handle kept for the life of the process,
// since threads may be waiting on it at any time.
#include "platform/named_mutex.h"

#include <windows.h>

#include <map>
#include <mutex>

#include "platform/debug_log.h"

namespace qzdev::platform {

namespace {

class WindowsMutex final : public NamedMutex {
public:
    explicit WindowsMutex(HANDLE handle) : handle_(handle) {}

    bool lockFor(std::chrono::milliseconds timeout) override {
        const auto ms = timeout.count() < 0 ? 0 : timeout.count();
        const DWORD wait = ms >= static_cast<long long>(INFINITE) ? INFINITE - 1 : static_cast<DWORD>(ms);
        const DWORD result = WaitForSingleObject(handle_, wait);
        return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
    }

    void unlock() override { ReleaseMutex(handle_); }

private:
    const HANDLE handle_;  // owned by the process-wide table
};

}  // namespace

std::unique_ptr<NamedMutex> OpenNamedMutex(const std::string& name) {
    static std::mutex tableMutex;
    static std::map<std::string, HANDLE>* const table = new std::map<std::string, HANDLE>;
    std::lock_guard lock(tableMutex);
    auto it = table->find(name);
    if (it == table->end()) {
        HANDLE handle = CreateMutexA(nullptr, FALSE, name.c_str());
        if (handle == nullptr) {
            DebugLog("named mutex %s: CreateMutexA failed, error %lu", name.c_str(), GetLastError());
            return nullptr;
        }
        it = table->emplace(name, handle).first;
    }
    return std::make_unique<WindowsMutex>(it->second);
}

// A Windows mutex goes with its last handle: nothing to remove.
void RemoveNamedMutex(const std::string&) {}

std::unique_ptr<NamedMutex> MakeProcessMutex() {
    // Unnamed. Its handle is not closed with the object: the library keeps
    // its process mutex for the life of the process, and a test's is one handle.
    HANDLE handle = CreateMutexA(nullptr, FALSE, nullptr);
    if (handle == nullptr) return nullptr;
    return std::make_unique<WindowsMutex>(handle);
}

}  // namespace qzdev::platform
