// zephalchk.exe seen from outside, as a user on Windows sees it: started
// with --simulate --log-reports, its dialog found by its title, the focus on
// its first tab stop, every control of the template at the rectangle the
// Linux dialog gives it (the template font's base units, 6 x 13 pixels), the
// 24 lamps drawn from the lamp strips, a screenshot kept, the About command
// of its system menu opening the About box, its virtual panel beside it
// with a switch that reaches the lamps and LEDs, and its Exit sending the
// blanking reports.
//
//   zephalchk_dialog_probe ZEPHALCHK_EXE OUTPUT_DIRECTORY
//
// Exits 0 when everything holds; says on standard error what did not.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "control_ids.h"
#include "dialog_template.h"
#include "texts.h"

namespace {

using zephalchk::PixelRect;

int g_failures = 0;

void Fail(const std::string& what) {
    std::fprintf(stderr, "FAIL: %s\n", what.c_str());
    ++g_failures;
}

std::string Text(const PixelRect& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + ")";
}

PixelRect ClientRectOf(HWND child, HWND dialog) {
    RECT rect{};
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return {rect.left, rect.top, rect.right, rect.bottom};
}

bool Same(const PixelRect& a, const PixelRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The base units of the template's font as the dialog manager measures them.
zephalchk::BaseUnits FontBaseUnits() {
    const zephalchk::DialogTemplate& dialog = zephalchk::MainDialogTemplate();
    HDC dc = GetDC(nullptr);
    HFONT font = CreateFontA(-MulDiv(dialog.fontPoints, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, 0, 0, 0,
                             DEFAULT_CHARSET, 0, 0, 0, 0, dialog.fontName);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    SIZE letters{};
    GetTextExtentPoint32A(dc, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &letters);
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
    return {static_cast<int>((letters.cx / 26 + 1) / 2), static_cast<int>(metrics.tmHeight)};
}

HWND FindDialog(DWORD processId) {
    for (int tries = 0; tries < 600; ++tries) {
        HWND window = FindWindowA(nullptr, zephalchk::kMainCaption);
        DWORD owner = 0;
        if (window != nullptr && GetWindowThreadProcessId(window, &owner) != 0 && owner == processId &&
            IsWindowVisible(window))
            return window;
        Sleep(50);  // another process starts: there is nothing to wait on but its window
    }
    return nullptr;
}

void CheckControls(HWND dialog) {
    const zephalchk::DialogTemplate& layout = zephalchk::MainDialogTemplate();
    RECT client{};
    GetClientRect(dialog, &client);
    const PixelRect size{0, 0, zephalchk::HorizontalPixels(layout.width), zephalchk::VerticalPixels(layout.height)};
    if (!Same({0, 0, client.right, client.bottom}, size))
        Fail("client area " + Text({0, 0, client.right, client.bottom}) + ", Linux " + Text(size));

    // The children in creation order: the template's controls, then the lamps.
    HWND child = GetWindow(dialog, GW_CHILD);
    for (const zephalchk::ControlTemplate& control : layout.controls) {
        const std::string name = "control " + std::to_string(control.id) + " \"" + control.caption + "\"";
        if (child == nullptr) {
            Fail(name + " missing");
            return;
        }
        const int id = GetDlgCtrlID(child);
        if (control.id != zephalchk::kNoId && id != control.id)
            Fail(name + ": found id " + std::to_string(id) + " in its place");
        const PixelRect found = ClientRectOf(child, dialog);
        const PixelRect expected = zephalchk::PixelsOf(control.place);
        if (!Same(found, expected)) Fail(name + " at " + Text(found) + ", Linux " + Text(expected));
        child = GetWindow(child, GW_HWNDNEXT);
    }
    for (int lamp = 0; lamp < 24; ++lamp, child = child != nullptr ? GetWindow(child, GW_HWNDNEXT) : nullptr) {
        const int left = 120 + 25 * (lamp % 12);
        const int top = lamp < 12 ? 320 : 345;
        const PixelRect expected{left, top, left + 16, top + 16};
        if (child == nullptr) {
            Fail("lamp " + std::to_string(lamp) + " missing");
            return;
        }
        const PixelRect found = ClientRectOf(child, dialog);
        if (!Same(found, expected))
            Fail("lamp " + std::to_string(lamp) + " at " + Text(found) + ", Linux " + Text(expected));
    }
}

// The dialog as the screen shows it, kept as a BMP file; the lamps of a
// connected panel show the dark lamp strip's body colour.
void ScreenshotAndLamps(HWND dialog, const std::string& file) {
    RECT client{};
    GetClientRect(dialog, &client);
    POINT origin{0, 0};
    ClientToScreen(dialog, &origin);
    const int width = client.right;
    const int height = client.bottom;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
    for (int lamp = 0; lamp < 24; ++lamp) {
        const COLORREF body = GetPixel(memory, 120 + 25 * (lamp % 12) + 10, (lamp < 12 ? 320 : 345) + 4);
        if (body != RGB(112, 0, 0))
            Fail("lamp " + std::to_string(lamp) + " shows colour " + std::to_string(GetRValue(body)) + "," +
                 std::to_string(GetGValue(body)) + "," + std::to_string(GetBValue(body)) + ", not the dark lamp's");
    }
    SelectObject(memory, old);
    const int stride = (width * 3 + 3) & ~3;
    BITMAPFILEHEADER header{0x4D42,
                            static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + stride * height),
                            0, 0, sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)};
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
    out.write(static_cast<const char*>(bits), static_cast<std::streamsize>(stride) * height);
    if (!out) Fail("cannot write " + file);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

HWND FindOwnedWindow(const char* title, HWND owner) {
    for (int tries = 0; tries < 200; ++tries) {
        HWND window = FindWindowA(nullptr, title);
        if (window != nullptr && GetWindow(window, GW_OWNER) == owner) return window;
        Sleep(50);  // the other process opens it when it gets to the message
    }
    return nullptr;
}

// The system menu's About command (16) opens the About box over the dialog,
// at its template's size; its OK closes it.
void CheckAbout(HWND dialog) {
    const zephalchk::DialogTemplate& layout = zephalchk::AboutDialogTemplate();
    PostMessageA(dialog, WM_SYSCOMMAND, zephalchk::kCommandAbout, 0);
    HWND about = FindOwnedWindow(layout.caption, dialog);
    if (about == nullptr) {
        Fail("the About command opened no \"" + std::string(layout.caption) + "\" box");
        return;
    }
    RECT client{};
    GetClientRect(about, &client);
    const PixelRect size{0, 0, zephalchk::HorizontalPixels(layout.width), zephalchk::VerticalPixels(layout.height)};
    if (!Same({0, 0, client.right, client.bottom}, size))
        Fail("About box " + Text({0, 0, client.right, client.bottom}) + ", Linux " + Text(size));
    PostMessageA(about, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    for (int tries = 0; tries < 200 && IsWindow(about); ++tries) Sleep(50);
    if (IsWindow(about)) Fail("the About box stayed open after OK");
}

std::vector<std::string> Lines(const std::string& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// EnumWindows walks a snapshot of the top-level windows; stepping through
// them with FindWindowEx stops early when the window it stands on goes or
// moves in the z-order meanwhile (the About box just closed, the panel
// placed beside the dialog), and misses the panel.
HWND FindVirtualPanel(DWORD processId) {
    struct Search {
        DWORD processId;
        HWND panel;
    } search{processId, nullptr};
    EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL {
            auto& wanted = *reinterpret_cast<Search*>(parameter);
            DWORD owner = 0;
            char title[128] = {};
            GetWindowThreadProcessId(window, &owner);
            GetWindowTextA(window, title, sizeof title);
            if (owner != wanted.processId || std::string(title).rfind("Virtual panel 1 - ", 0) != 0) return TRUE;
            wanted.panel = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.panel;
}

// The virtual panel's window stands beside the dialog; its switch 6, clicked,
// lights lamp 6 of the dialog and (the LEDs track the switches) the panel's
// LED 6.
void CheckVirtualPanel(HWND dialog, DWORD processId) {
    HWND panel = FindVirtualPanel(processId);
    if (panel == nullptr) {
        Fail("no window \"Virtual panel 1 - ...\"");
        return;
    }
    RECT panelRect{}, dialogRect{};
    GetWindowRect(panel, &panelRect);
    GetWindowRect(dialog, &dialogRect);
    if (panelRect.left < dialogRect.right || panelRect.top != dialogRect.top)
        Fail("the virtual panel is not beside the dialog");

    constexpr int kSwitch6 = 105;
    PostMessageA(GetDlgItem(panel, kSwitch6), BM_CLICK, 0, 0);
    HDC screen = GetDC(nullptr);
    POINT lamp{120 + 25 * 5 + 10, 320 + 4};
    ClientToScreen(dialog, &lamp);
    COLORREF body = 0;
    for (int tries = 0; tries < 100 && (body = GetPixel(screen, lamp.x, lamp.y)) != RGB(255, 24, 24); ++tries)
        Sleep(50);  // the report goes through the library's read thread to the dialog's
    ReleaseDC(nullptr, screen);
    if (body != RGB(255, 24, 24)) Fail("switch 6 of the virtual panel did not light lamp 6");
    if (SendMessageA(GetDlgItem(panel, kSwitch6), BM_GETCHECK, 0, 0) != BST_CHECKED)
        Fail("switch 6 of the virtual panel does not show pressed");
}

// The last reports unit 0 was sent: its six displays blank, then its LEDs
// off (the built-in panel takes 8-byte output reports).
void CheckBlanking(const std::string& reportsFile) {
    const std::vector<std::string> expected = {
        "out 12 0 output 03 00 00 00 dd dd dd dd", "out 12 0 output 05 00 00 00 00 00 dd dd",
        "out 12 0 output 07 00 00 00 00 00 dd dd", "out 12 0 output 09 00 00 00 00 00 dd dd",
        "out 12 0 output 0b 00 00 00 00 00 dd dd", "out 12 0 output 0d 00 00 00 dd dd dd dd",
        "out 12 0 output 0f 00 00 00 00 dd dd dd",
    };
    std::vector<std::string> unit0;
    bool ledSix = false;
    for (const std::string& line : Lines(reportsFile)) {
        if (line.rfind("out 12 0 ", 0) == 0) unit0.push_back(line);
        ledSix = ledSix || line == "out 12 0 output 0f 00 00 00 20 dd dd dd";
    }
    if (!ledSix) Fail("LED 6 was never lit: no report \"out 12 0 output 0f 00 00 00 20 dd dd dd\"");
    if (unit0.size() < expected.size()) {
        Fail("only " + std::to_string(unit0.size()) + " reports to unit 0 in " + reportsFile);
        return;
    }
    for (size_t i = 0; i < expected.size(); ++i) {
        const std::string& got = unit0[unit0.size() - expected.size() + i];
        if (got != expected[i])
            Fail("blanking report " + std::to_string(i + 1) + ": \"" + got + "\", expected \"" + expected[i] + "\"");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s ZEPHALCHK_EXE OUTPUT_DIRECTORY\n", argv[0]);
        return 2;
    }
    const std::string program = argv[1];
    const std::string directory = argv[2];
    CreateDirectoryA(directory.c_str(), nullptr);
    const std::string reports = directory + "\\reports.txt";
    const std::string errors = directory + "\\errors.txt";

    const zephalchk::BaseUnits base = FontBaseUnits();
    if (base.x != 6 || base.y != 13)
        Fail("MS Sans Serif 8 measures " + std::to_string(base.x) + " x " + std::to_string(base.y) +
             " base units here, not 6 x 13 (is the font installed?)");

    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE out = CreateFileA(reports.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    HANDLE err = CreateFileA(errors.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "cannot create the files in %s\n", directory.c_str());
        return 2;
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = out;
    startup.hStdError = err;
    std::string commandLine = "\"" + program + "\" --simulate --log-reports";
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
        std::fprintf(stderr, "cannot start %s (error %lu)\n", program.c_str(), GetLastError());
        return 2;
    }
    CloseHandle(out);
    CloseHandle(err);

    HWND dialog = FindDialog(process.dwProcessId);
    if (dialog == nullptr) {
        Fail("no window titled \"" + std::string(zephalchk::kMainCaption) + "\"");
        TerminateProcess(process.hProcess, 1);
        return 1;
    }
    WaitForInputIdle(process.hProcess, 10000);
    // The keyboard focus starts on the first tab stop, not on Exit.
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    const int first = zephalchk::FirstTabStop(zephalchk::MainDialogTemplate());
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &thread) ||
        thread.hwndFocus != GetDlgItem(dialog, first))
        Fail("the focus is on control " + std::to_string(GetDlgCtrlID(thread.hwndFocus)) + ", not on " +
             std::to_string(first));
    CheckControls(dialog);
    ScreenshotAndLamps(dialog, directory + "\\zephalchk-dialog.bmp");
    CheckAbout(dialog);
    CheckVirtualPanel(dialog, process.dwProcessId);

    // Exit, clicked as a user clicks it.
    PostMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    DWORD code = 1;
    if (WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0) {
        Fail("the program did not end after Exit");
        TerminateProcess(process.hProcess, 1);
    } else if (GetExitCodeProcess(process.hProcess, &code) && code != 0) {
        Fail("the program ended with " + std::to_string(code) + " (see " + errors + ")");
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CheckBlanking(reports);

    if (g_failures == 0)
        std::printf("zephalchk.exe: dialog, focus, lamps, About box, virtual panel and blanking as expected\n");
    return g_failures == 0 ? 0 : 1;
}
