/* qzdev.dll loaded into a process that has not asked for anything yet: it
 * starts no thread and makes no window until QZDEV_Init, and unloads again.
 * Prints what differs and exits 1. */
#include <windows.h>
#include <tlhelp32.h>
#include <stdio.h>

static int ThreadsOfThisProcess(void) {
    const DWORD self = GetCurrentProcessId();
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry;
    int count = 0;
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    entry.dwSize = sizeof entry;
    if (Thread32First(snapshot, &entry)) {
        do {
            if (entry.th32OwnerProcessID == self) ++count;
        } while (Thread32Next(snapshot, &entry));
    }
    CloseHandle(snapshot);
    return count;
}

static BOOL CALLBACK CountWindow(HWND window, LPARAM count) {
    (void)window;
    ++*(int*)count;
    return TRUE;
}

static int WindowsOfThisThread(void) {
    int count = 0;
    EnumThreadWindows(GetCurrentThreadId(), CountWindow, (LPARAM)&count);
    return count;
}

int main(void) {
    typedef int (*InitFunction)(void*);
    typedef int (*CloseFunction)(void);
    int failures = 0;
    const int threadsBefore = ThreadsOfThisProcess();
    const int windowsBefore = WindowsOfThisThread();
    HMODULE library = LoadLibraryA("qzdev.dll");
    if (library == NULL) {
        printf("LoadLibrary(qzdev.dll) failed: error %lu\n", GetLastError());
        return 1;
    }
    if (ThreadsOfThisProcess() != threadsBefore) {
        printf("loading started %d threads\n", ThreadsOfThisProcess() - threadsBefore);
        ++failures;
    }
    if (WindowsOfThisThread() != windowsBefore) {
        printf("loading made a window\n");
        ++failures;
    }
    InitFunction init = (InitFunction)(void (*)(void))GetProcAddress(library, "QZDEV_Init");
    CloseFunction close = (CloseFunction)(void (*)(void))GetProcAddress(library, "QZDEV_Close");
    if (init == NULL || close == NULL) {
        printf("QZDEV_Init or QZDEV_Close not exported by name\n");
        return 1;
    }
    if (init(GetModuleHandleA(NULL)) != 0) ++failures;
    if (WindowsOfThisThread() != windowsBefore + 1) {
        printf("QZDEV_Init with an instance handle made %d windows, not the notification window\n",
               WindowsOfThisThread() - windowsBefore);
        ++failures;
    }
    if (close() != 0) ++failures;
    if (WindowsOfThisThread() != windowsBefore) {
        printf("QZDEV_Close left a window\n");
        ++failures;
    }
    if (!FreeLibrary(library)) {
        printf("FreeLibrary failed: error %lu\n", GetLastError());
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}
