/*
 * Runs the panel check's dialog: it sets up the controls, opens the library, and turns panel input
 * into lamps, slider positions, LEDs and display patterns. Input arrives on the library's read
 * thread through OnPanelInput or on the GUI thread through ProcessSwitchWord; both take the shared
 * input lock and end in ProcessInputs, which reaches the widgets only through mirror_. Button,
 * timer and unit-change handlers work on the view directly. OnInitDialog must run first, and
 * OnDestroy stops input before it blanks the panels and closes the library.
 */
#include "zephal_chk_dlg.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "control_ids.h"
#include "latin1.h"
#include "program_state.h"
#include "queue_room.h"
#include "texts.h"

namespace zephalchk {

namespace {

// The label and the panels get this value while the slider gets the next one, so the two must
// agree for the dialog to show the brightness that was sent.
constexpr int kStartBrightness = 8;
constexpr int kStartSliderPosition = 8;
constexpr int kTenTimes = 10;
constexpr uint32_t kAllLeds = 0xFFFFFFFF;

// How long the shutdown waits, per panel, for room in the panel's queue.
constexpr auto kBlankingPatience = std::chrono::seconds(3);
// Time the panels get to send the last reports before the library closes.
constexpr auto kCloseDelay = std::chrono::milliseconds(250);

// The seven sliders in the order the dialog sets them up.
constexpr int kAllSliders[7] = {kIdSliderCrsL, kIdSliderSpd,  kIdSliderHdg,       kIdSliderAlt,
                                kIdSliderVS,   kIdSliderCrsR, kIdBrightnessSlider};

// Blank texts of displays 1 to 6 (three- and five-digit displays).
constexpr const char* kBlankTexts[kDisplayCount] = {"   ", "     ", "   ", "     ", "     ", "   "};

constexpr const char* kDashesTexts[kDisplayCount] = {"---", "-----", "---", "-----", "-----", "---"};
constexpr const char* k123Texts[kDisplayCount] = {"123", "12345", "123", "12345", "12345", "123"};

// "major.minor" from the version word: 0x0102 gives 1.02, 0x0110 gives 1.16.
std::string VersionText(uint16_t version) {
    // The longest result, 255.255, has seven characters and fits with room to spare.
    char text[16];
    std::snprintf(text, sizeof text, "%d.%02d", version >> 8, version & 0xFF);
    return text;
}

// The status after start-up ("Unit 1 FW: v2.03\n") and after an arrival
// ("Unit 2 FW v2.03\n"): the two differ by the colon.
std::string StartupStatus(uint16_t version) {
    char text[64];
    std::snprintf(text, sizeof text, "Unit 1 FW: v%s\n", VersionText(version).c_str());
    return text;
}

std::string ArrivalStatus(int unitNumber, uint16_t version) {
    char text[64];
    std::snprintf(text, sizeof text, "Unit %d FW v%s\n", unitNumber, VersionText(version).c_str());
    return text;
}

// The size is set after the clearing, which would otherwise wipe it.
DeviceInfo EmptyDeviceInfo() {
    DeviceInfo info;
    std::memset(&info, 0, sizeof info);
    info.size = QZDEV_DEVICE_INFO_SIZE;
    return info;
}

// Lamp k in client pixels: two rows of twelve 16 x 16 lamps, 25 pixels apart.
PixelRect LampRect(int lamp) {
    // Lamp 13 is column 1 of the second row: left 145, top 345, right 161, bottom 361.
    const int column = lamp % 12;
    const int top = lamp < 12 ? 320 : 345;
    return {120 + 25 * column, top, 136 + 25 * column, top + 16};
}

}  // namespace

// PanelLibrary is abstract and held by reference, so the library object must live as long as the
// dialog uses it.
CZephalChkDlg::CZephalChkDlg(DialogView& view, PanelLibrary& library, void* instanceHandle)
    : view_(view), library_(library), instanceHandle_(instanceHandle), mirror_(view) {}

CZephalChkDlg::~CZephalChkDlg() {
    // After its end no callback may find this dialog.
    CZephalChkDlg* self = this;
    // Clears the pointer only if it still names this dialog, so one registered since keeps its
    // place. A failed exchange overwrites its first argument, hence the local copy.
    Program().dialog.compare_exchange_strong(self, nullptr);
}

// Returns false when the library cannot be opened; by then the controls are set up, but no
// callback or timer is.
bool CZephalChkDlg::OnInitDialog() {
    ProgramState& program = Program();

    const std::string aboutText = kAboutMenuText;
    if (!aboutText.empty()) {
        view_.AppendMenuSeparator();
        view_.AppendMenuCommand(kCommandAbout, aboutText);
    }
    view_.SetWindowIcon();
    program.dialog.store(this);

    for (const int id : kAllSliders) view_.SetSliderRange(id, kSliderMinimum, kSliderMaximum);
    for (const int id : kAllSliders) view_.SetSliderPos(id, kStartSliderPosition);
    // The sliders were set on the view directly, so mirror_ has to be told what they now show.
    mirror_.KnobsShown(kStartSliderPosition);
    view_.SetText(kIdBrightnessLabel, std::to_string(kStartBrightness));
    // COURSE right's slider is left enabled, and the knob labels too.
    for (const int id : {kIdSliderCrsL, kIdSliderSpd, kIdSliderHdg, kIdSliderAlt, kIdSliderVS, kIdBrightnessSlider,
                         kIdBrightnessLabel})
        view_.Enable(id, false);

    for (const LampSet set : {LampSet::Grey, LampSet::Dark, LampSet::Lit}) view_.LoadLampSet(set);
    // Tracking starts on, in step with the radio button checked next.
    trackLeds_.store(true);
    view_.CheckRadio(kIdTrackSwitches);
    {
        std::lock_guard lock(program.inputLock);
        lastSwitches_ = 0;
    }
    for (int lamp = 0; lamp < kLampCount; ++lamp) view_.CreateLamp(lamp, LampRect(lamp));
    SetLampsGrey();

    if (library_.Init(instanceHandle_) != 0) {
        view_.MessageBox(kInitFailedText);
        view_.PostQuit(-1);
        return false;
    }
    // Set only after a successful Init, so OnDestroy leaves a library that never opened alone.
    program.libraryReady.store(true);
    selectedUnit_ = 0;
    // Panels already connected are counted and handled here directly, without waiting for an
    // arrival event.
    program.unitCount.store(library_.ZephalGetCount());
    if (program.unitCount.load() > 0) StartupUnitHandling();

    // Registered after the start-up handling, so no report comes in while lamps and displays are
    // still being set up.
    library_.SetInputCallback(zephalchk::OnPanelInput);
    library_.SetDeviceChangeCallback(zephalchk::OnUnitChange);
    view_.StartTimer(kTimerBrightness, kTimerPeriodMs);
    return true;
}

void CZephalChkDlg::StartupUnitHandling() {
    ProgramState& program = Program();
    for (const int id : kKnobLabels) view_.Enable(id, true);
    view_.Enable(kIdInstructions, true);
    {
        // The selector and pattern are shared with the read thread's input handling, so they are
        // set and shown under the lock.
        std::lock_guard lock(program.inputLock);
        SetDigitSelectStart();
        ShowDigitPattern(program.digitSelect.selector, program.digitSelect.pattern);
    }
    const int count = program.unitCount.load();
    for (int i = 0; i < count; ++i) {
        DeviceInfo info = EmptyDeviceInfo();
        // The dialog shows one unit's texts, those of index 0. A failed query leaves the texts
        // alone, and the brightness is still sent.
        if (library_.GetDeviceInfo(QZDEV_ZEPHAL_TYPE, i, &info) == QZDEV_OK && i == 0)
            ShowUnitTexts(StartupStatus(info.versionNumber), info);
        library_.ZephalSetBrightness(i, kStartBrightness);
    }
    // Unit numbers start at 1 and 0 means none; the library index is the number less one.
    selectedUnit_ = 1;
    // Must come before the switch word is handled, since it paints every lamp dark. That also
    // matches lastSwitches_ being 0: a word of 0 repaints nothing and the dark lamps are right.
    ActivateLamps();

    // The deltas gathered so far are read (and so cleared) but not used.
    int16_t deltas[6];
    uint32_t switches = 0;
    if (library_.ZephalGetInputs(0, &deltas[0], &deltas[1], &deltas[2], &deltas[3], &deltas[4], &deltas[5],
                                 &switches) == QZDEV_OK)
        ProcessSwitchWord(switches);
}

bool CZephalChkDlg::OnSysCommand(int command) {
    // Windows uses the low four bits of a system command itself, so they are masked off;
    // kCommandAbout must have them zero or it would never match.
    if ((command & ~0xF) != kCommandAbout) return false;
    view_.RunAboutDialog();
    return true;
}

void CZephalChkDlg::OnDestroy() {
    ProgramState& program = Program();
    if (!program.libraryReady.load()) return;
    {
        // From here on input no longer drives the panels, so the blank
        // displays and dark LEDs are the last thing they are sent.
        std::lock_guard lock(program.inputLock);
        // Set under the lock, so a report being handled finishes first and the next one to get the
        // lock sees the flag.
        closing_ = true;
    }
    // The lock is free again here: blanking can take seconds, and a report arriving meanwhile can
    // return at once instead of waiting for it.
    const int count = program.unitCount.load();
    for (int i = 0; i < count; ++i) BlankPanel(i);
    std::this_thread::sleep_for(kCloseDelay);
    library_.Close();
}

void CZephalChkDlg::BlankPanel(int unitIndex) {
    // With "10x Display Writes" the blanking alone is 60 reports, more than a
    // panel's queue holds: wait for room rather than lose the last ones.
    const auto deadline = std::chrono::steady_clock::now() + kBlankingPatience;
    // One deadline covers all of this panel's writes. Once it has passed, each remaining write is
    // still tried once, without waiting.
    const int repeat = view_.IsChecked(kIdTenTimes) ? kTenTimes : 1;
    for (int display = 1; display <= kDisplayCount; ++display) {
        for (int n = 0; n < repeat; ++n)
            WriteWhenQueueHasRoom([&] { return library_.ZephalSetText(display, unitIndex, kBlankTexts[display - 1]); },
                                  deadline);
    }
    WriteWhenQueueHasRoom([&] { return library_.ZephalSetLEDs(unitIndex, 0); }, deadline);
}

// Polls the slider and acts only on a change, so an idle slider adds nothing to the panels'
// queues. A move from 8 to 9 sets the label to 9 and sends level 9 to each panel.
void CZephalChkDlg::OnTimer(int timerId) {
    if (timerId != kTimerBrightness) return;
    const int level = view_.GetSliderPos(kIdBrightnessSlider);
    if (lastBrightness_ == level) return;
    lastBrightness_ = level;
    view_.SetText(kIdBrightnessLabel, std::to_string(level));
    const int count = Program().unitCount.load();
    for (int i = 0; i < count; ++i) library_.ZephalSetBrightness(i, level);
}

// Fills the edit boxes only; OnUpdateAllDisplays is what sends their contents to a panel.
void CZephalChkDlg::On123Pattern() {
    for (int d = 0; d < kDisplayCount; ++d) view_.SetText(kDisplayEdits[d], k123Texts[d]);
}

void CZephalChkDlg::OnDashesPattern() {
    for (int d = 0; d < kDisplayCount; ++d) view_.SetText(kDisplayEdits[d], kDashesTexts[d]);
}

void CZephalChkDlg::OnUpdateAllDisplays() {
    // Zero means that no panel has been selected yet, and the subtraction below would give index
    // -1.
    if (selectedUnit_ == 0) return;
    // Each display is written before the next edit box is read.
    for (int d = 1; d <= kDisplayCount; ++d)
        WriteDisplayText(d, selectedUnit_ - 1, Latin1FromUtf8(view_.GetText(kDisplayEdits[d - 1])));
}

// Keeps an atomic copy of the box, because segment writes also run on the read thread, which
// should not query a widget.
void CZephalChkDlg::OnTenTimesWrites() { tenTimes_.store(view_.IsChecked(kIdTenTimes)); }

void CZephalChkDlg::OnPanelBacklight() {
    // The panel has no backlight setting to send: the box is only read.
    (void)view_.IsChecked(kIdBacklight);
}

// Tracking goes off first; otherwise the next input report would replace the full mask with its
// switch word.
void CZephalChkDlg::OnAllOn() {
    trackLeds_.store(false);
    const int count = Program().unitCount.load();
    for (int i = 0; i < count; ++i) library_.ZephalSetLEDs(i, kAllLeds);
}

void CZephalChkDlg::OnAllOff() {
    // Needed as in OnAllOn, or the next report would light LEDs again.
    trackLeds_.store(false);
    const int count = Program().unitCount.load();
    for (int i = 0; i < count; ++i) library_.ZephalSetLEDs(i, 0);
}

// Reads the current switches so that the LEDs follow at once, not only at the next report. If the
// read fails they stay as they are until then.
void CZephalChkDlg::OnTrackSwitches() {
    trackLeds_.store(true);
    uint32_t switches = 0;
    if (library_.ZephalGetInputs(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &switches) == QZDEV_OK)
        ProcessSwitchWord(switches);
}

// An id outside the knob table is ignored; the brightness slider is polled by OnTimer instead.
void CZephalChkDlg::OnKnobSliderMoved(int id, int position) {
    for (int k = 0; k < kKnobCount; ++k)
        if (kKnobSliders[k] == id) mirror_.KnobMovedByUser(k, position);
}

int CZephalChkDlg::EventDescriptor() { return library_.EventDescriptor(); }

void CZephalChkDlg::OnDeviceEvents() { library_.HandleEvents(); }

// Answers 1 on every path, also for device types it ignores.
int CZephalChkDlg::OnUnitChange(int deviceType, uint16_t unitIndex, int event) {
    if (deviceType != QZDEV_ZEPHAL_TYPE) return 1;
    ProgramState& program = Program();
    // Names the unit that arrived, not the selected one: index 1 shows as Unit 2.
    if (event == QZDEV_EVENT_ARRIVED) {
        DeviceInfo info = EmptyDeviceInfo();
        if (library_.GetDeviceInfo(QZDEV_ZEPHAL_TYPE, unitIndex, &info) == QZDEV_OK)
            ShowUnitTexts(ArrivalStatus(unitIndex + 1, info.versionNumber), info);
    }
    // Counted afresh rather than stepped up or down, so a repeated event cannot make the number
    // drift.
    program.unitCount.store(library_.ZephalGetCount());
    // Also taken after a removal that leaves a panel connected; the lamps then go dark and the
    // digit-select test starts over.
    if (program.unitCount.load() > 0) {
        for (const int id : kKnobSliders) view_.Enable(id, true);
        for (const int id : kKnobLabels) view_.Enable(id, true);
        view_.Enable(kIdInstructions, true);
        view_.Enable(kIdBrightnessSlider, true);
        view_.Enable(kIdBrightnessLabel, true);
        ActivateLamps();
        {
            // The displays are not rewritten here: the next input report
            // handled in the digit-select mode shows the pattern.
            std::lock_guard lock(program.inputLock);
            SetDigitSelectStart();
        }
        selectedUnit_ = 1;
    } else {
        for (const int id : kKnobSliders) view_.Enable(id, false);
        for (const int id : kKnobLabels) view_.Enable(id, false);
        view_.Enable(kIdInstructions, false);
        // With the last panel gone the sliders return to 8. If the brightness was 12, the next
        // timer tick records 8 and has no panel to send it to.
        for (const int id : kAllSliders) view_.SetSliderPos(id, kStartSliderPosition);
        mirror_.KnobsShown(kStartSliderPosition);
        view_.Enable(kIdBrightnessSlider, false);
        view_.SetText(kIdBrightnessLabel, std::to_string(kStartBrightness));
        view_.Enable(kIdBrightnessLabel, false);
        view_.SetText(kIdStatus, kStatusDisconnected);
        view_.SetText(kIdSerialNumber, kNoSerialNumber);
        DeactivateLamps();
    }
    return 1;
}

// Runs on the read thread. The answer is 0 once the dialog is closing and 1 for a handled report.
int CZephalChkDlg::OnPanelInput(const ZephalInputState& input) {
    std::lock_guard lock(Program().inputLock);
    if (closing_) return 0;
    return ProcessInputs(input);
}

// Wraps a bare switch word in a report whose deltas are all zero, so the knobs stay put. It takes
// the input lock, which is not recursive, so a caller must not hold it already.
void CZephalChkDlg::ProcessSwitchWord(uint32_t switches) {
    ZephalInputState input{};
    input.switches = switches;
    {
        std::lock_guard lock(Program().inputLock);
        if (closing_) return;
        ProcessInputs(input);
    }
    // On the GUI thread the controls can follow at once.
    mirror_.Apply();
}

// The caller holds the input lock. Knobs, lamps, LEDs and then one of the two display tests are
// worked through in turn.
int CZephalChkDlg::ProcessInputs(const ZephalInputState& input) {
    // The order must be that of the knob numbers, 0 for course left to 5 for course right; each
    // delta is applied by its index.
    const int16_t deltas[kKnobCount] = {input.crsLDelta, input.spdDelta, input.hdgDelta,
                                        input.altDelta,  input.vsDelta,  input.crsRDelta};
    for (int k = 0; k < kKnobCount; ++k) mirror_.StepKnob(k, deltas[k]);
    ShowSwitchLamps(input.switches);
    // The switch word is used as the LED mask unchanged, and only the panel at index 0 follows it.
    if (trackLeds_.load()) library_.ZephalSetLEDs(0, input.switches);
    if (input.switches & kCursorModeBit) CursorModeStep(input);
    else DigitSelectStep(input);
    // However many reports come before the GUI thread gets to it, the
    // widgets follow in one apply.
    mirror_.PostApply();
    // Relaxed is enough, as this only adds to a count and orders no other data.
    inputsHandled_.fetch_add(1, std::memory_order_relaxed);
    return 1;
}

// Reports that repeat the last word, as while a knob turns, cost no lamp work. For 0x5, lamps 0
// and 2 become lit and the rest dark.
void CZephalChkDlg::ShowSwitchLamps(uint32_t switches) {
    if (switches == lastSwitches_) return;
    for (int lamp = 0; lamp < kLampCount; ++lamp)
        mirror_.SetLamp(lamp, (switches >> lamp) & 1u ? LampSet::Lit : LampSet::Dark);
    lastSwitches_ = switches;
}

void CZephalChkDlg::DigitSelectStep(const ZephalInputState& input) {
    ProgramState& program = Program();
    program.cursorMode.demonstrated = false;
    StepDigitSelect(program.digitSelect, input);
    // Written on every report, changed or not, which is how a newly arrived panel gets the
    // pattern.
    ShowDigitPattern(program.digitSelect.selector, program.digitSelect.pattern);
}

void CZephalChkDlg::CursorModeStep(const ZephalInputState& input) {
    // Whatever the unit count: without a panel at index 0 the writes do nothing.
    const DisplayWrites writes = StepCursorMode(Program().cursorMode, input);
    // Each write names its own display and segments, and all go to the panel at index 0.
    for (size_t n = 0; n < writes.count; ++n) WriteDisplaySegs(writes.items[n].display, 0, writes.items[n].segments);
}

// The same buffer goes to each display of each panel: two panels take 12 writes, or 120 with the
// tenfold setting.
void CZephalChkDlg::ShowDigitPattern(int selector, int pattern) {
    const SegmentBuffer buffer = DigitSelectBuffer(selector, pattern);
    const int count = Program().unitCount.load();
    for (int i = 0; i < count; ++i)
        for (int d = 1; d <= kDisplayCount; ++d) WriteDisplaySegs(d, i, buffer);
}

int CZephalChkDlg::WriteDisplayText(int display, int unitIndex, const std::string& latin1Text) {
    // Reads the check box itself, so this belongs on the GUI thread; WriteDisplaySegs uses the
    // atomic copy instead.
    const int repeat = view_.IsChecked(kIdTenTimes) ? kTenTimes : 1;
    int result = QZDEV_OK;
    // Only the last try's answer is kept, so an earlier failure among ten does not show in the
    // result.
    for (int n = 0; n < repeat; ++n) result = library_.ZephalSetText(display, unitIndex, latin1Text.c_str());
    return result;
}

int CZephalChkDlg::WriteDisplaySegs(int display, int unitIndex, const SegmentBuffer& segments) {
    const int repeat = tenTimes_.load() ? kTenTimes : 1;
    int result = QZDEV_OK;
    for (int n = 0; n < repeat; ++n) result = library_.ZephalSetSegs(display, unitIndex, segments.data());
    return result;
}

void CZephalChkDlg::SetLampsGrey() {
    // Lamp k takes image k of the strip.
    for (int lamp = 0; lamp < kLampCount; ++lamp) view_.SetLampImage(lamp, LampSet::Grey, lamp);
    // The images were set past mirror_, so its record of the lamps is brought up to date.
    mirror_.LampsShown(LampSet::Grey);
}

void CZephalChkDlg::SetLampsOff() {
    for (int lamp = 0; lamp < kLampCount; ++lamp) view_.SetLampImage(lamp, LampSet::Dark, lamp);
    mirror_.LampsShown(LampSet::Dark);
}

void CZephalChkDlg::ActivateLamps() {
    for (int lamp = 0; lamp < kLampCount; ++lamp) view_.ShowLamp(lamp);
    SetLampsOff();
    view_.Enable(kIdBrightnessSlider, true);
    view_.Enable(kIdBrightnessLabel, true);
}

// Turns the lamps grey but does not hide them, and locks the brightness controls that
// ActivateLamps opens.
void CZephalChkDlg::DeactivateLamps() {
    SetLampsGrey();
    view_.Enable(kIdBrightnessSlider, false);
    view_.Enable(kIdBrightnessLabel, false);
}

void CZephalChkDlg::ShowUnitTexts(const std::string& status, const DeviceInfo& info) {
    view_.SetText(kIdStatus, status);
    // The serial number is 8-bit text; the record keeps it terminated.
    const std::string serial(info.serialNumber, strnlen(info.serialNumber, sizeof info.serialNumber));
    view_.SetText(kIdSerialNumber, serial.empty() ? std::string(kNoSerialNumber) : Utf8FromLatin1(serial));
}

// Writes shared test state, so the caller must hold the input lock.
void CZephalChkDlg::SetDigitSelectStart() { Program().digitSelect = {kSelectorAllDigits, kPatternDash}; }

}  // namespace zephalchk
