/* Takes the named mutex argv[1] in a process of its own, signals the event
 * argv[2] and then either waits for the event argv[3] and releases the mutex
 * ("release"), or ends without releasing it ("abandon"). */
#include <windows.h>
#include <string.h>

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    HANDLE mutex = CreateMutexA(NULL, FALSE, argv[1]);
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[2]);
    HANDLE release = OpenEventA(SYNCHRONIZE, FALSE, argv[3]);
    if (mutex == NULL || ready == NULL || release == NULL) return 3;
    if (WaitForSingleObject(mutex, 10000) != WAIT_OBJECT_0) return 4;
    SetEvent(ready);
    if (strcmp(argv[4], "abandon") == 0) ExitProcess(0);
    WaitForSingleObject(release, 30000);
    ReleaseMutex(mutex);
    return 0;
}
