/*
 * Runs the main dialog and translates between window messages and the dialog logic. DialogProc
 * finds the object stored with the window, Handle sorts the messages, and the logic answers
 * through the view operations, which turn into calls on the controls. Other threads hand over work
 * through a mutex-guarded queue and one posted message, so their tasks run on the dialog's thread.
 * The window handle those threads use is set when the dialog initialises and cleared before the
 * logic shuts down. Icons and image lists belong to the object and are released after the window
 * is gone.
 */
#include "dialog_window.h"

#include <algorithm>
#include <iterator>

#include "ansi_text.h"
#include "control_ids.h"
#include "dialog_template.h"
#include "resource_ids.h"
#include "texts.h"

namespace zephalchk {

namespace {

// Asks the dialog's thread to run the tasks posted to it.
constexpr UINT kRunPostedTasks = WM_APP + 1;
// Width in pixels of one image in a lamp strip: image 2 covers columns 32 to 47.
constexpr int kLampSize = 16;

struct ClickHandler {
    int id;
    void (CZephalChkDlg::*handler)();
};
// Exit and Esc are not listed because OnCommand ends the dialog for them before it searches this
// table. An id missing here is ignored.
constexpr ClickHandler kClickHandlers[] = {
    {kIdPattern123, &CZephalChkDlg::On123Pattern},
    {kIdPatternDashes, &CZephalChkDlg::OnDashesPattern},
    {kIdUpdateAllDisplays, &CZephalChkDlg::OnUpdateAllDisplays},
    {kIdTenTimes, &CZephalChkDlg::OnTenTimesWrites},
    {kIdBacklight, &CZephalChkDlg::OnPanelBacklight},
    {kIdAllOn, &CZephalChkDlg::OnAllOn},
    {kIdAllOff, &CZephalChkDlg::OnAllOff},
    {kIdTrackSwitches, &CZephalChkDlg::OnTrackSwitches},
};

// The result indexes lampSets_ and lampIcons_, which hold three entries each, so the LampSet
// values must stay within 0 to 2.
size_t SetIndex(LampSet set) { return static_cast<size_t>(set); }

// Loaded without LR_SHARED, so the caller owns the icon and has to destroy it.
HICON LoadIconSized(HINSTANCE instance, int widthMetric, int heightMetric) {
    return static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(kResourceIcon), IMAGE_ICON,
                                         GetSystemMetrics(widthMetric), GetSystemMetrics(heightMetric), 0));
}

// Centres `window` over its owner, as a box opened over the dialog shows.
void CentreOverOwner(HWND window) {
    HWND owner = GetWindow(window, GW_OWNER);
    RECT box, over;
    if (owner == nullptr || !GetWindowRect(window, &box) || !GetWindowRect(owner, &over)) return;
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    SetWindowPos(window, nullptr, over.left + (over.right - over.left - width) / 2,
                 over.top + (over.bottom - over.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The About box closes on OK, Esc and its close box; nothing else.
INT_PTR CALLBACK AboutProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: CentreOverOwner(window); return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(window, LOWORD(wParam));
            return TRUE;
        }
        return FALSE;
    default: return FALSE;
    }
}

}  // namespace

// The logic receives this object while the members declared after logic_ are not yet constructed,
// so its constructor must not call the view operations.
DialogWindow::DialogWindow(HINSTANCE instance, PanelLibrary& library)
    : instance_(instance), logic_(*this, library, instance) {
    icon_ = LoadIconSized(instance, SM_CXICON, SM_CYICON);
    smallIcon_ = LoadIconSized(instance, SM_CXSMICON, SM_CYSMICON);
}

// The lamp windows need no release here: they are children of the dialog, and Windows destroys
// them with it. The icons go separately because ImageList_GetIcon made each one as a copy
// independent of its list.
DialogWindow::~DialogWindow() {
    for (auto& icons : lampIcons_)
        for (HICON icon : icons)
            if (icon != nullptr) DestroyIcon(icon);
    for (HIMAGELIST list : lampSets_)
        if (list != nullptr) ImageList_Destroy(list);
    if (icon_ != nullptr) DestroyIcon(icon_);
    if (smallIcon_ != nullptr) DestroyIcon(smallIcon_);
}

int DialogWindow::RunModal() {
    // The trackbars are common controls.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    const INT_PTR code = DialogBoxParamA(instance_, MAKEINTRESOURCEA(kResourceMainDialog), nullptr, DialogProc,
                                         reinterpret_cast<LPARAM>(this));
    // A code given to PostQuit wins over the dialog's own result. Otherwise this is IDOK (1),
    // IDCANCEL (2), or -1 when Windows could not create the box.
    return quitRequested_ ? quitCode_ : static_cast<int>(code);
}

// EndDialog has to run on the dialog's thread, so this posts the Exit button's click and OnCommand
// does the closing. The lock keeps Destroyed from clearing the window between the test and the
// post.
void DialogWindow::CloseAsExit() {
    std::lock_guard lock(tasksMutex_);
    if (taskWindow_ != nullptr) PostMessageA(taskWindow_, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

INT_PTR CALLBACK DialogWindow::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(window, DWLP_USER, lParam);
        reinterpret_cast<DialogWindow*>(lParam)->window_ = window;
    }
    // Some messages, such as WM_SETFONT, arrive before WM_INITDIALOG has stored the object. They
    // find null here and get the default handling.
    auto* self = reinterpret_cast<DialogWindow*>(GetWindowLongPtrA(window, DWLP_USER));
    return self != nullptr ? self->Handle(message, wParam, lParam) : FALSE;
}

INT_PTR DialogWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: return OnInitDialog();
    case WM_COMMAND: OnCommand(LOWORD(wParam), HIWORD(wParam)); return TRUE;
    // FALSE leaves the command to the dialog manager, which moves, minimises or closes the window
    // as usual.
    case WM_SYSCOMMAND: return logic_.OnSysCommand(static_cast<int>(wParam)) ? TRUE : FALSE;
    case WM_HSCROLL:
    case WM_VSCROLL: OnScroll(reinterpret_cast<HWND>(lParam), LOWORD(wParam)); return TRUE;
    case WM_TIMER: logic_.OnTimer(static_cast<int>(wParam)); return TRUE;
    case WM_PAINT: return PaintMinimised() ? TRUE : FALSE;
    case WM_QUERYDRAGICON: SetWindowLongPtrA(window_, DWLP_MSGRESULT, reinterpret_cast<LONG_PTR>(icon_)); return TRUE;
    case kRunPostedTasks: RunPostedTasks(); return TRUE;
    case WM_DESTROY: Destroyed(); return FALSE;
    default: return FALSE;
    }
}

BOOL DialogWindow::OnInitDialog() {
    {
        // Set before the logic starts, so that tasks posted while it initialises are queued and
        // run once messages are dispatched, rather than dropped.
        std::lock_guard lock(tasksMutex_);
        taskWindow_ = window_;
    }
    if (!logic_.OnInitDialog()) return FALSE;  // the run is ending: the box was shown
    if (placed_) placed_(window_);
    // The dialog manager gives the focus to the first tab stop.
    return TRUE;
}

void DialogWindow::OnCommand(int id, int code) {
    // Esc and the close box arrive as IDCANCEL. The notification code is not looked at for these
    // two ids.
    if (id == IDOK || id == IDCANCEL) {
        EndDialog(window_, id);
        return;
    }
    if (code != BN_CLICKED) return;
    for (const ClickHandler& click : kClickHandlers)
        if (click.id == id) (logic_.*click.handler)();
}

void DialogWindow::OnScroll(HWND control, int code) {
    // Only the user's moves come here: positions the logic sets send none.
    if (control == nullptr || code == TB_ENDTRACK) return;
    const int id = GetDlgCtrlID(control);
    if (std::find(std::begin(kKnobSliders), std::end(kKnobSliders), id) == std::end(kKnobSliders)) return;
    // The position is read from the trackbar because the message carries it only for some of the
    // scroll codes.
    logic_.OnKnobSliderMoved(id, static_cast<int>(SendMessageA(control, TBM_GETPOS, 0, 0)));
}

bool DialogWindow::PaintMinimised() {
    // BeginPaint must not be called before this test: it would validate the window, and the
    // default painting that follows on false would find nothing to draw.
    if (!IsIconic(window_)) return false;
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window_, &paint);
    SendMessageA(window_, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    RECT client;
    GetClientRect(window_, &client);
    // Centres the icon, rounding an odd gap up: a client width of 37 and an icon of 32 give (37 -
    // 32 + 1) / 2 = 3.
    const int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
    DrawIcon(dc, x, y, icon_);
    EndPaint(window_, &paint);
    return true;
}

// The queue is emptied under the lock but the tasks run outside it, since a task may itself call
// PostToGuiThread and the mutex is not recursive. Clearing tasksPosted_ together with the swap
// makes the next task post a fresh message.
void DialogWindow::RunPostedTasks() {
    std::deque<std::function<void()>> tasks;
    {
        std::lock_guard lock(tasksMutex_);
        tasks.swap(tasks_);
        tasksPosted_ = false;
    }
    for (auto& task : tasks) task();
}

// The lock is released before the logic shuts down, so a thread that posts meanwhile is not held
// up. Its task is dropped because the window is already null.
void DialogWindow::Destroyed() {
    {
        std::lock_guard lock(tasksMutex_);
        taskWindow_ = nullptr;
        tasks_.clear();
    }
    logic_.OnDestroy();
}

void DialogWindow::SetText(int id, std::string_view text) { SetDlgItemTextA(window_, id, AnsiFromUtf8(text).c_str()); }

std::string DialogWindow::GetText(int id) {
    HWND control = Control(id);
    const int length = control != nullptr ? GetWindowTextLengthA(control) : 0;
    if (length <= 0) return {};
    // One extra character makes room for the terminating null. The reported length can exceed the
    // real one, so the string is then cut to what was copied.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    text.resize(static_cast<size_t>(GetWindowTextA(control, text.data(), length + 1)));
    return Utf8FromAnsi(text);
}

void DialogWindow::Enable(int id, bool enable) { EnableWindow(Control(id), enable ? TRUE : FALSE); }

void DialogWindow::SetSliderRange(int id, int minimum, int maximum) {
    // Both limits travel in one LPARAM as 16-bit halves, the minimum in the low one, so neither
    // may need more than 16 bits.
    SendMessageA(Control(id), TBM_SETRANGE, TRUE, MAKELPARAM(minimum, maximum));
}

void DialogWindow::SetSliderPos(int id, int position) {
    // The trackbar keeps the position inside its range itself.
    SendMessageA(Control(id), TBM_SETPOS, TRUE, position);
}

int DialogWindow::GetSliderPos(int id) { return static_cast<int>(SendMessageA(Control(id), TBM_GETPOS, 0, 0)); }

bool DialogWindow::IsChecked(int id) { return IsDlgButtonChecked(window_, id) == BST_CHECKED; }

void DialogWindow::CheckRadio(int id) {
    // The template's radio buttons are one group.
    for (const ControlTemplate& control : MainDialogTemplate().controls)
        if (control.kind == ControlKind::RadioButton)
            CheckDlgButton(window_, control.id, control.id == id ? BST_CHECKED : BST_UNCHECKED);
}

// The new list is checked before the old one is released, so a missing or too short strip returns
// false and leaves the loaded set as it was. Pure blue in the strip becomes transparent.
bool DialogWindow::LoadLampSet(LampSet set) {
    HIMAGELIST list = ImageList_LoadImageA(instance_, MAKEINTRESOURCEA(LampStripResource(set)), kLampSize, 0,
                                           RGB(0, 0, 255), IMAGE_BITMAP, LR_CREATEDIBSECTION);
    if (list == nullptr || ImageList_GetImageCount(list) < kLampImages) {
        if (list != nullptr) ImageList_Destroy(list);
        return false;
    }
    const size_t s = SetIndex(set);
    for (HICON& icon : lampIcons_[s]) {
        if (icon != nullptr) DestroyIcon(icon);
        icon = nullptr;
    }
    if (lampSets_[s] != nullptr) ImageList_Destroy(lampSets_[s]);
    lampSets_[s] = list;
    for (int i = 0; i < kLampImages; ++i)
        lampIcons_[s][static_cast<size_t>(i)] = ImageList_GetIcon(list, i, ILD_TRANSPARENT);
    return true;
}

void DialogWindow::CreateLamp(int lamp, PixelRect rect) {
    if (lamp < 0 || lamp >= kLampCount) return;
    lamps_[static_cast<size_t>(lamp)] = CreateWindowExA(
        0, "Static", nullptr, WS_CHILD | WS_VISIBLE | SS_ICON | SS_REALSIZEIMAGE | SS_CENTERIMAGE, rect.left, rect.top,
        rect.right - rect.left, rect.bottom - rect.top, window_, nullptr, instance_, nullptr);
}

void DialogWindow::ShowLamp(int lamp) {
    if (lamp >= 0 && lamp < kLampCount) ShowWindow(lamps_[static_cast<size_t>(lamp)], SW_SHOWNA);
}

void DialogWindow::SetLampImage(int lamp, LampSet set, int image) {
    if (lamp < 0 || lamp >= kLampCount || image < 0 || image >= kLampImages) return;
    HICON icon = lampIcons_[SetIndex(set)][static_cast<size_t>(image)];
    // A set that was not loaded has null icons. The lamp then keeps its picture, and lampImages_
    // still matches what it shows.
    if (icon == nullptr) return;
    SendMessageA(lamps_[static_cast<size_t>(lamp)], STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    lampImages_[static_cast<size_t>(lamp)] = {set, image};
}

void DialogWindow::AppendMenuSeparator() { AppendMenuA(GetSystemMenu(window_, FALSE), MF_SEPARATOR, 0, nullptr); }

// The chosen item comes back as WM_SYSCOMMAND, which Handle passes to the logic's OnSysCommand.
void DialogWindow::AppendMenuCommand(int command, std::string_view text) {
    AppendMenuA(GetSystemMenu(window_, FALSE), MF_STRING, static_cast<UINT_PTR>(command), AnsiFromUtf8(text).c_str());
}

void DialogWindow::SetWindowIcon() {
    SendMessageA(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    SendMessageA(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
}

// The box runs its own message loop on this thread, so timers and posted tasks still reach the
// main dialog while it is open.
void DialogWindow::RunAboutDialog() {
    DialogBoxParamA(instance_, MAKEINTRESOURCEA(kResourceAboutDialog), window_, AboutProc, 0);
}

void DialogWindow::MessageBox(std::string_view text) {
    ::MessageBoxA(window_, AnsiFromUtf8(text).c_str(), kProgramName, MB_OK);
}

// The code is kept apart from EndDialog's result, so RunModal returns it whatever the dialog ends
// with.
void DialogWindow::PostQuit(int code) {
    quitRequested_ = true;
    quitCode_ = code;
    EndDialog(window_, code);
}

void DialogWindow::StartTimer(int id, int periodMs) {
    SetTimer(window_, static_cast<UINT_PTR>(id), static_cast<UINT>(periodMs), nullptr);
}

void DialogWindow::PostToGuiThread(std::function<void()> task) {
    // Posting never waits for the dialog's thread.
    std::lock_guard lock(tasksMutex_);
    // Null before the dialog initialises as well as after it is destroyed.
    if (taskWindow_ == nullptr) return;
    tasks_.push_back(std::move(task));
    // One message for however many tasks wait; when the thread's queue is
    // full the next task posts again.
    if (!tasksPosted_) tasksPosted_ = PostMessageA(taskWindow_, kRunPostedTasks, 0, 0) != 0;
}

}  // namespace zephalchk
