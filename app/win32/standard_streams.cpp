/*
 * Gives a program without a console somewhere to print. ConnectStandardStreams keeps redirected
 * streams and tries the parent's console for the others; Say then uses the flags it left, showing
 * a message box for a stream that has no destination. It must therefore run before Say.
 */
#include "standard_streams.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "texts.h"

namespace zephalchk {

namespace {

bool outputConnected = false;
bool errorConnected = false;
void (*interruptHandler)() = nullptr;

bool Redirected(DWORD which) {
    HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// Points `stream` and descriptor `fd` at the console.
bool ToConsole(FILE* stream, int fd) {
    if (std::freopen("CONOUT$", "w", stream) == nullptr) return false;
    // Code that writes to descriptor 1 or 2 directly then reaches the console too.
    if (_fileno(stream) != fd) _dup2(_fileno(stream), fd);
    return true;
}

// Windows calls this on a thread of its own. TRUE stops the default handling, which would end the
// process before the dialog closes.
BOOL WINAPI ConsoleControl(DWORD event) {
    if ((event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) && interruptHandler != nullptr) {
        interruptHandler();
        return TRUE;
    }
    return FALSE;
}

}  // namespace

bool ConnectStandardStreams() {
    outputConnected = Redirected(STD_OUTPUT_HANDLE);
    errorConnected = Redirected(STD_ERROR_HANDLE);
    if ((!outputConnected || !errorConnected) && AttachConsole(ATTACH_PARENT_PROCESS)) {
        if (!outputConnected) outputConnected = ToConsole(stdout, 1);
        if (!errorConnected) errorConnected = ToConsole(stderr, 2);
    }
    // Lines go out whole, as soon as they are written.
    if (outputConnected) std::setvbuf(stdout, nullptr, _IONBF, 0);
    return outputConnected;
}

void Say(const std::string& text, bool error) {
    if (error ? errorConnected : outputConnected) {
        std::fputs(text.c_str(), error ? stderr : stdout);
        std::fflush(error ? stderr : stdout);
        return;
    }
    MessageBoxA(nullptr, text.c_str(), kProgramName, MB_OK | (error ? MB_ICONERROR : MB_ICONINFORMATION));
}

// Null unregisters the routine again.
void OnConsoleInterrupt(void (*handler)()) {
    interruptHandler = handler;
    SetConsoleCtrlHandler(ConsoleControl, handler != nullptr ? TRUE : FALSE);
}

}  // namespace zephalchk
