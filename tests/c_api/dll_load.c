/* qzdev.dll loaded into a process that has not asked for anything yet: it
 * starts no thread and makes no window until QZDEV_Init, and unloads again.
 * Prints what differs and exits 1. */
#include <windows.h>
#include <tlhelp32.h>
#include <stdio.h>
#include <string.h>

/* Returns -1 when no snapshot can be taken. A thread snapshot covers the whole system whatever
   process ID is passed, so the owner of each entry is compared with this process. */
static int ThreadsOfThisProcess(void) {
    const DWORD self = GetCurrentProcessId();
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry;
    int count = 0;
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    /* Thread32First fails unless the size is filled in beforehand. */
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
    /* The LPARAM carries the address of the caller's counter. */
    ++*(int*)count;
    return TRUE;
}

static int WindowsOfThisThread(void) {
    int count = 0;
    EnumThreadWindows(GetCurrentThreadId(), CountWindow, (LPARAM)&count);
    return count;
}

/* Sets the caller's int to 1 at the first window of the wanted class and returns FALSE to end the
   enumeration; TRUE moves on to the next window. */
static BOOL CALLBACK FindNotifyWindow(HWND window, LPARAM found) {
    char name[64] = {0};
    GetClassNameA(window, name, sizeof name);
    if (strcmp(name, "QZHIDDev Notify Window") != 0) return TRUE;
    *(int*)found = 1;
    return FALSE;
}

/* The notification window among this thread's (the system adds its own,
 * such as the input method's, once a thread has a window). */
static int HasNotifyWindow(void) {
    int found = 0;
    /* Only windows of the calling thread are looked at, so this has to run on the thread that
       called QZDEV_Init, as main does. */
    EnumThreadWindows(GetCurrentThreadId(), FindNotifyWindow, (LPARAM)&found);
    return found;
}

int main(void) {
    typedef int (*InitFunction)(void*);
    typedef int (*CloseFunction)(void);
    int failures = 0;
    /* Both baselines are taken before the library is loaded, so threads and windows the process
       already had do not count against it. */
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
    /* The step through void (*)(void) keeps compilers from warning about a cast between unlike
       function types. */
    InitFunction init = (InitFunction)(void (*)(void))GetProcAddress(library, "QZDEV_Init");
    CloseFunction close = (CloseFunction)(void (*)(void))GetProcAddress(library, "QZDEV_Close");
    if (init == NULL || close == NULL) {
        printf("QZDEV_Init or QZDEV_Close not exported by name\n");
        return 1;
    }
    if (init(GetModuleHandleA(NULL)) != 0) ++failures;
    if (!HasNotifyWindow()) {
        printf("QZDEV_Init with an instance handle made no notification window\n");
        ++failures;
    }
    if (close() != 0) ++failures;
    if (HasNotifyWindow()) {
        printf("QZDEV_Close left the notification window\n");
        ++failures;
    }
    /* Unloading comes last: init and close point into the library and must not be called after it. */
    if (!FreeLibrary(library)) {
        printf("FreeLibrary failed: error %lu\n", GetLastError());
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}
