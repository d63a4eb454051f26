/*
 * Shows simulated panels in windows and feeds clicks and wheel turns back to them as input
 * reports. Refresh copies a panel's outputs into shown_, sets the buttons from the panel's
 * switches and presence, and invalidates the window; Paint then draws from that copy alone. In the
 * other direction, OnCommand and OnWheel lead to Turn, SetSwitch or the plug calls. Notifications
 * may come from other threads, so they only post kRefresh, and the drawing stays on the thread
 * that made the windows. VirtualPanels subscribes once its windows exist and unsubscribes before
 * they go.
 */
#include "virtual_panel_window.h"

#include <windowsx.h>

#include <string>

#include "ansi_text.h"
#include "panel_colours.h"
#include "virtual_panel_face.h"
#include "window_placement.h"

namespace zephalchk {

namespace {

constexpr char kWindowClass[] = "ZephalChkVirtualPanel";
// Asks the window to show what its panel was sent.
constexpr UINT kRefresh = WM_APP + 2;

// Child control ids.
constexpr int kIdFirstSwitch = 100;    // 100 to 131
constexpr int kIdFirstKnobDown = 200;  // 200 to 205
constexpr int kIdFirstKnobUp = 210;    // 210 to 215
constexpr int kIdPlug = 300;

// The face in client pixels: a column per display with its knob below it,
// then a row of LEDs with the brightness and the plug, then the switches.
constexpr int kMargin = 8;
constexpr int kColumnWidth = 96;
constexpr int kLabelTop = 8;
constexpr int kDisplayTop = 26;
constexpr int kDigitWidth = 15;
constexpr int kDigitHeight = 24;
constexpr int kKnobTop = 58;
constexpr int kButtonHeight = 22;
constexpr int kLedTop = 90;
constexpr int kLedLeft = 48;
constexpr int kLedPitch = 11;
constexpr int kLedSize = 8;
constexpr int kSwitchTop = 116;
constexpr int kSwitchLeft = 64;
constexpr int kSwitchWidth = 30;
constexpr int kSwitchPitch = 32;
// 2 * 8 + 6 * 96 = 592 pixels. The other rows must fit this too: the last switch of a row ends at
// 64 + 15 * 32 + 30 = 574, and the brightness text stops at 492, left of the plug at 496.
constexpr int kClientWidth = 2 * kMargin + 6 * kColumnWidth;
constexpr int kClientHeight = kSwitchTop + 2 * (kButtonHeight + 2) + kMargin;

COLORREF ColourOf(const Rgb& rgb) {
    return RGB(static_cast<BYTE>(rgb.red), static_cast<BYTE>(rgb.green), static_cast<BYTE>(rgb.blue));
}

// FillRect leaves out the right and bottom edges, so exactly width by height pixels are painted.
// The brush is not selected into the DC and can be deleted at once.
void Fill(HDC dc, int left, int top, int width, int height, COLORREF colour) {
    const RECT rect{left, top, left + width, top + height};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

// Segments a to g and the decimal point of a digit whose cell starts at
// (x, y), as bars: left, top, width, height.
struct Bar {
    int left, top, width, height;
};
// The order is that of the bits in a segment byte, bit 0 being segment a. The bars stay within a
// cell of kDigitWidth by kDigitHeight.
constexpr Bar kSegmentBars[8] = {
    {3, 2, 8, 2},    // a, top
    {11, 4, 2, 8},   // b
    {11, 13, 2, 8},  // c
    {3, 20, 8, 2},   // d, bottom
    {1, 13, 2, 8},   // e
    {1, 4, 2, 8},    // f
    {3, 11, 8, 2},   // g, middle
    {13, 20, 2, 2},  // decimal point
};

// Unlit bars are drawn too, in the colour SegmentRgb gives for them. For example, 0x06 has bits 1
// and 2 set, so b and c light up and the digit reads 1.
void DrawDigit(HDC dc, int x, int y, uint8_t segments, int brightness) {
    for (int s = 0; s < 8; ++s) {
        const Bar& bar = kSegmentBars[s];
        Fill(dc, x + bar.left, y + bar.top, bar.width, bar.height,
             ColourOf(SegmentRgb(((segments >> s) & 1) != 0, brightness)));
    }
}

int ColumnLeft(int knob) { return kMargin + knob * kColumnWidth; }

// For a child window the menu argument carries the control id, which comes back in WM_COMMAND. The
// stock font is shared and needs no deletion.
HWND MakeButton(HWND parent, HINSTANCE instance, const char* text, DWORD style, int id, int x, int y, int width) {
    HWND button =
        CreateWindowExA(0, "Button", text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, x, y, width, kButtonHeight,
                        parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    return button;
}

// Every panel window calls this, but only the first registers the class; later calls find it and
// return. The procedure is a parameter because WindowProc is private to the window class.
void RegisterWindowClass(HINSTANCE instance, WNDPROC procedure) {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    if (GetClassInfoExA(instance, kWindowClass, &windowClass)) return;
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassExA(&windowClass);
}

}  // namespace

// `this` travels through CreateWindowExA to WindowProc, which sets window_ during the call, so the
// returned handle is not needed. If creation fails, window_ is null and the object stays without
// controls; PostRefresh and the destructor then do nothing.
VirtualPanelWindow::VirtualPanelWindow(HINSTANCE instance, SimulatedPanels& panels, const SimulatedPanels::Panel& panel,
                                       int number)
    : instance_(instance), panels_(panels), panel_(panel) {
    RegisterWindowClass(instance, WindowProc);
    constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT outer{0, 0, kClientWidth, kClientHeight};
    // The rectangle grows around the client area, and its left and top become negative; the outer
    // size is therefore taken as differences.
    AdjustWindowRectEx(&outer, kStyle, FALSE, 0);
    const std::string title = AnsiFromUtf8(VirtualPanelTitle(panel, number));
    CreateWindowExA(0, kWindowClass, title.c_str(), kStyle, CW_USEDEFAULT, CW_USEDEFAULT, outer.right - outer.left,
                    outer.bottom - outer.top, nullptr, nullptr, instance, this);
    if (window_ == nullptr) return;
    CreateControls();
    Refresh();
}

// Must run on the thread that created the window, as DestroyWindow demands. The child buttons go
// with it, and WM_NCDESTROY clears window_ before the call returns.
VirtualPanelWindow::~VirtualPanelWindow() {
    if (window_ != nullptr) DestroyWindow(window_);
}

void VirtualPanelWindow::PostRefresh() const {
    if (window_ != nullptr) PostMessageA(window_, kRefresh, 0, 0);
}

LRESULT CALLBACK VirtualPanelWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<VirtualPanelWindow*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->window_ = window;
    }
    // Some messages arrive before WM_NCCREATE has stored the object; they find null here and get
    // the default handling.
    auto* self = reinterpret_cast<VirtualPanelWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcA(window, message, wParam, lParam);
    return self->Handle(message, wParam, lParam);
}

LRESULT VirtualPanelWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: Paint(); return 0;
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED) OnCommand(LOWORD(wParam));
        return 0;
    case WM_MOUSEWHEEL:
        // Wheel positions are in screen coordinates and can be negative on a monitor left of or
        // above the primary one, which these macros preserve.
        OnWheel(GET_WHEEL_DELTA_WPARAM(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case kRefresh: Refresh(); return 0;
    // The default handling would destroy the window; hiding it keeps window_ and the controls
    // valid for later refreshes.
    case WM_CLOSE:
        // A panel window closes for the rest of the run; the panel stays.
        ShowWindow(window_, SW_HIDE);
        return 0;
    // The last message a window gets. The link to the object is cut first, and the handle is kept
    // in a local because the default handling still needs it.
    case WM_NCDESTROY: {
        HWND window = window_;
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        window_ = nullptr;
        return DefWindowProcA(window, message, wParam, lParam);
    }
    default: return DefWindowProcA(window_, message, wParam, lParam);
    }
}

// Must run before Refresh, which uses the stored button handles. The knob buttons sit either side
// of the column's centre: for column 0 that is 56, giving 26 to 54 for minus and 58 to 86 for
// plus.
void VirtualPanelWindow::CreateControls() {
    for (int k = 0; k < 6; ++k) {
        const int centre = ColumnLeft(k) + kColumnWidth / 2;
        MakeButton(window_, instance_, "-", BS_PUSHBUTTON, kIdFirstKnobDown + k, centre - 30, kKnobTop, 28);
        MakeButton(window_, instance_, "+", BS_PUSHBUTTON, kIdFirstKnobUp + k, centre + 2, kKnobTop, 28);
    }
    plug_ = MakeButton(window_, instance_, "Plugged in", BS_AUTOCHECKBOX | BS_PUSHLIKE, kIdPlug,
                       kClientWidth - kMargin - 88, kLedTop - 6, 88);
    for (int bit = 0; bit < kPanelSwitches; ++bit) {
        const std::string number = std::to_string(bit + 1);
        // Two rows of 16. Bit 20, labelled 21, lands in the second row at x = 64 + 4 * 32 = 192, y
        // = 116 + 24 = 140.
        switches_[static_cast<size_t>(bit)] = MakeButton(
            window_, instance_, number.c_str(), BS_AUTOCHECKBOX | BS_PUSHLIKE, kIdFirstSwitch + bit,
            kSwitchLeft + (bit % 16) * kSwitchPitch, kSwitchTop + (bit / 16) * (kButtonHeight + 2), kSwitchWidth);
    }
}

// BM_SETCHECK raises no BN_CLICKED, so following the panel's state here does not send input back
// to it.
void VirtualPanelWindow::Refresh() {
    shown_ = panels_.Outputs(panel_.id);
    const uint32_t word = panels_.Switches(panel_.id);
    for (size_t bit = 0; bit < switches_.size(); ++bit)
        SendMessageA(switches_[bit], BM_SETCHECK, (word >> bit & 1u) != 0 ? BST_CHECKED : BST_UNCHECKED, 0);
    // A recording pulls and plugs the panel too: the plug follows the bus.
    const bool present = panels_.Present(panel_.id);
    SendMessageA(plug_, BM_SETCHECK, present ? BST_CHECKED : BST_UNCHECKED, 0);
    SetWindowTextA(plug_, present ? "Plugged in" : "Pulled out");
    InvalidateRect(window_, nullptr, FALSE);
}

void VirtualPanelWindow::Paint() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window_, &paint);
    RECT client;
    GetClientRect(window_, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    const int brightness = shown_.brightness;
    for (int k = 0; k < 6; ++k) {
        const PanelKnob& knob = kPanelKnobs[static_cast<size_t>(k)];
        RECT label{ColumnLeft(k), kLabelTop, ColumnLeft(k) + kColumnWidth, kDisplayTop};
        DrawTextA(dc, knob.name, -1, &label, DT_CENTER | DT_SINGLELINE | DT_TOP);
        // Three pixels of dark border on each side of the digits. Three digits in column 0 give a
        // width of 51 and a left edge of 8 + (96 - 51) / 2 = 30.
        const int width = knob.digits * kDigitWidth + 6;
        const int left = ColumnLeft(k) + (kColumnWidth - width) / 2;
        Fill(dc, left, kDisplayTop, width, kDigitHeight + 4, RGB(16, 16, 16));
        for (int d = 0; d < knob.digits; ++d)
            DrawDigit(dc, left + 3 + d * kDigitWidth, kDisplayTop + 2,
                      shown_.displays[static_cast<size_t>(k)][static_cast<size_t>(d)], brightness);
    }
    RECT ledsLabel{kMargin, kLedTop - 3, kLedLeft, kLedTop + 12};
    DrawTextA(dc, "LEDs", -1, &ledsLabel, DT_LEFT | DT_SINGLELINE);
    for (int led = 0; led < 32; ++led) {
        const bool lit = ((shown_.leds >> led) & 1u) != 0;
        HBRUSH brush = CreateSolidBrush(ColourOf(LedRgb(lit, brightness)));
        HGDIOBJ oldBrush = SelectObject(dc, brush);
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
        const int x = kLedLeft + led * kLedPitch;
        Ellipse(dc, x, kLedTop, x + kLedSize + 1, kLedTop + kLedSize + 1);
        // The brush must be out of the DC before it is deleted.
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        DeleteObject(brush);
    }
    // A negative level is shown as a dash, while 0 is shown as a number.
    const std::string level = brightness < 0 ? "Brightness -" : "Brightness " + std::to_string(brightness);
    RECT levelRect{kLedLeft + 32 * kLedPitch + 8, kLedTop - 3, kClientWidth - kMargin - 92, kLedTop + 12};
    DrawTextA(dc, level.c_str(), -1, &levelRect, DT_LEFT | DT_SINGLELINE);
    RECT switchesLabel{kMargin, kSwitchTop + 4, kSwitchLeft, kSwitchTop + 20};
    DrawTextA(dc, "Switches", -1, &switchesLabel, DT_LEFT | DT_SINGLELINE);
    SelectObject(dc, oldFont);
    EndPaint(window_, &paint);
}

// The switches and the plug are automatic check boxes: they have already flipped when the click
// arrives, so BM_GETCHECK gives the new state.
void VirtualPanelWindow::OnCommand(int id) {
    if (id >= kIdFirstSwitch && id < kIdFirstSwitch + kPanelSwitches) {
        HWND button = switches_[static_cast<size_t>(id - kIdFirstSwitch)];
        SetSwitch(id - kIdFirstSwitch, SendMessageA(button, BM_GETCHECK, 0, 0) == BST_CHECKED);
    } else if (id >= kIdFirstKnobDown && id < kIdFirstKnobDown + 6) {
        Turn(id - kIdFirstKnobDown, -1);
    } else if (id >= kIdFirstKnobUp && id < kIdFirstKnobUp + 6) {
        Turn(id - kIdFirstKnobUp, 1);
    } else if (id == kIdPlug) {
        const bool in = SendMessageA(plug_, BM_GETCHECK, 0, 0) == BST_CHECKED;
        SetWindowTextA(plug_, in ? "Plugged in" : "Pulled out");
        if (in) panels_.Plug(panel_.id);
        else panels_.Unplug(panel_.id);
    }
}

void VirtualPanelWindow::OnWheel(int angle, POINT screen) {
    // Over a display or its knob: that knob turns.
    ScreenToClient(window_, &screen);
    if (screen.y < kLabelTop || screen.y >= kKnobTop + kButtonHeight) return;
    const int column = (screen.x - kMargin) / kColumnWidth;
    // The margin needs its own test because division rounds towards zero: x = 0 gives -8 / 96 = 0,
    // which would pass as column 0. At x = 584 the column is 6, past the last knob.
    if (screen.x < kMargin || column < 0 || column >= 6) return;
    // Each column has its own wheel state, so turning over one knob does not count towards
    // another.
    const int steps = wheels_[static_cast<size_t>(column)].Take(angle);
    if (steps != 0) Turn(column, steps);
}

// A report carries the whole switch word along with the deltas, so the current switches are read
// for each one; zero there would turn them all off. The other five deltas stay 0.
void VirtualPanelWindow::Turn(int knob, int steps) {
    for (const int share : ReportSteps(steps)) {
        std::array<int16_t, 6> deltas{};
        deltas[static_cast<size_t>(knob)] = static_cast<int16_t>(share);
        const ZephalInputState input{
            deltas[0], deltas[1], deltas[2], deltas[3], deltas[4], deltas[5], panels_.Switches(panel_.id)};
        panels_.SendInput(panel_.id, input);
    }
}

void VirtualPanelWindow::SetSwitch(int bit, bool on) {
    // The other switches stay as the panel has them.
    const uint32_t word = panels_.Switches(panel_.id);
    ZephalInputState input{};
    // With word 0x5, turning bit 1 on gives 0x7 and turning bit 0 off gives 0x4. The knob deltas
    // stay zero, so nothing turns.
    input.switches = on ? word | (1u << bit) : word & ~(1u << bit);
    panels_.SendInput(panel_.id, input);
}

// The callback walks windows_ from other threads without a lock, so the list is complete before
// Watch and must not change while the watch is set.
VirtualPanels::VirtualPanels(HINSTANCE instance, SimulatedPanels& panels) : panels_(panels) {
    int number = 0;
    for (const SimulatedPanels::Panel& panel : panels.panels())
        windows_.push_back(std::make_unique<VirtualPanelWindow>(instance, panels, panel, ++number));
    // Runs on a sending thread (or where a panel was pulled): posts only.
    panels_.Watch([this] {
        for (const auto& window : windows_) window->PostRefresh();
    });
}

VirtualPanels::~VirtualPanels() { panels_.Watch(nullptr); }

// Without monitor information nothing moves and the windows stay hidden.
void VirtualPanels::ShowBeside(HWND dialog) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoA(MonitorFromWindow(dialog, MONITOR_DEFAULTTOPRIMARY), &monitor)) return;
    const RECT& work = monitor.rcWork;
    const auto sizeOf = [](HWND window) {
        RECT rect{};
        GetWindowRect(window, &rect);
        return WindowSize{rect.right - rect.left, rect.bottom - rect.top};
    };
    std::vector<WindowSize> sizes;
    // A window that could not be created still adds an entry, of size 0 by 0, so that sizes and
    // windows_ keep the same indexes.
    for (const auto& window : windows_) sizes.push_back(sizeOf(window->window()));
    const WindowPlacement placement =
        PlaceBesideDialog({work.left, work.top, work.right - work.left, work.bottom - work.top}, sizeOf(dialog), sizes);
    SetWindowPos(dialog, nullptr, placement.dialog.x, placement.dialog.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (size_t i = 0; i < windows_.size(); ++i) {
        SetWindowPos(windows_[i]->window(), nullptr, placement.panels[i].x, placement.panels[i].y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // Shown only once in place, and without activation, so the dialog keeps the focus.
        ShowWindow(windows_[i]->window(), SW_SHOWNOACTIVATE);
    }
}

}  // namespace zephalchk
