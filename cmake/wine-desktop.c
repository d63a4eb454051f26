/* Holds the desktop of a wine environment (wine-env.sh) for as long as the
 * environment lives. The first program that asks for a desktop makes wine
 * start its desktop process, which keeps that program's standard output and
 * error open until the desktop closes: a test that reads a program's output
 * to its end would wait for ever. Started here, with no output of a test's,
 * the desktop is up before any test and stays up while this program lives
 * (the server ends it with the environment).
 *
 *   wine-desktop.exe READY-FILE   creates READY-FILE once the desktop is up */
#include <windows.h>

int main(int argc, char** argv) {
    if (argc != 2 || GetDesktopWindow() == NULL) return 1;
    HANDLE ready = CreateFileA(argv[1], GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (ready == INVALID_HANDLE_VALUE) return 1;
    CloseHandle(ready);
    Sleep(INFINITE);
    return 0;
}
