#include "support/test_system.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace qzdev::test {

void SetVariable(const char* name, const char* value) { _putenv_s(name, value); }
void UnsetVariable(const char* name) { _putenv_s(name, ""); }
const bool kEmptyVariablesKept = false;

size_t ThreadCount() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    size_t n = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        n += entry.th32OwnerProcessID == GetCurrentProcessId();
    CloseHandle(snapshot);
    return n;
}

namespace {

// The kind of object a handle names ("File", "Event", "Thread", ...).
std::wstring ObjectTypeOf(HANDLE handle) {
    alignas(PUBLIC_OBJECT_TYPE_INFORMATION) unsigned char buffer[512];
    ULONG length = 0;
    if (NtQueryObject(handle, ObjectTypeInformation, buffer, sizeof buffer, &length) != 0) return {};
    const auto& info = *reinterpret_cast<const PUBLIC_OBJECT_TYPE_INFORMATION*>(buffer);
    return std::wstring(info.TypeName.Buffer, info.TypeName.Length / sizeof(wchar_t));
}

}  // namespace

// Handles to files, pipes and devices: what a unit reads and writes through
// (the threads are counted apart), and events when asked. Semaphores and
// mutexes are left out: the threads library makes them on the first
// contention of a long-lived lock and keeps them.
//
// Handle values are multiples of 4, handed out from the bottom of the
// process's table, and freed ones are used again: the table is dense up to
// its highest handle, so a long run of values that name nothing ends it.
// (GetProcessHandleCount would count them all at once, but wine answers 0.)
size_t OpenHandleCount(CountedHandles counted) {
    constexpr uintptr_t kStep = 4;
    constexpr size_t kFreeRunPastTheEnd = 4096;
    size_t handles = 0;
    size_t freeRun = 0;
    DWORD flags;
    for (uintptr_t value = kStep; freeRun < kFreeRunPastTheEnd; value += kStep) {
        const auto handle = reinterpret_cast<HANDLE>(value);
        if (!GetHandleInformation(handle, &flags)) {
            ++freeRun;
            continue;
        }
        freeRun = 0;
        const std::wstring type = ObjectTypeOf(handle);
        handles += type == L"File" || (counted == CountedHandles::FilesAndEvents && type == L"Event");
    }
    return handles;
}

bool BreakStandardOutput() {
    int ends[2];
    if (_pipe(ends, 4096, _O_BINARY) != 0) return false;
    const bool broken = _close(ends[0]) == 0 && _dup2(ends[1], _fileno(stdout)) == 0;
    _close(ends[1]);
    return broken;
}

std::intptr_t BrokenPipeSignalDisposition() { return 0; }
bool BrokenPipeSignalPending() { return false; }

// The bus's plugs and pulls are messages posted to the notification window,
// which runs on this thread.
bool DeviceEventsWaiting(const platform::HidBus&) {
    MSG message;
    return PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE) != 0;
}

void DispatchDeviceEvents() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

}  // namespace qzdev::test
