// The panel check's dialog logic on the simulated bus: a recording view, the
// real library with a few seams, and panels made from the models of models/.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/recording_view.h"
#include "panel_library.h"
#include "panel_reports.h"
#include "platform/sim/sim_bus.h"
#include "support/sim_fixture.h"
#include "zephal_chk_dlg.h"

namespace zephalchk::test {

using qzdev::platform::sim::SimDeviceId;
using qzdev::platform::sim::SimDeviceModel;

// The real library, with an injectable QZDEV_Init failure, a count of the
// input callback's returns and a log of the display text calls.
class TestLibrary : public QzdevPanelLibrary {
public:
    struct TextCall {
        int display;
        int unitIndex;
        std::string text;
    };

    TestLibrary();
    ~TestLibrary() override;

    int initResult = 0;  // non-zero: Init answers it and starts nothing
    int inputRegistrations = 0;
    int changeRegistrations = 0;
    int closes = 0;

    int Init(void* instanceHandle) override;
    int Close() override;
    int SetInputCallback(QZDEV_InputCallback callback) override;
    int SetDeviceChangeCallback(QZDEV_DeviceChangeCallback callback) override;
    int ZephalSetText(int display, int unitIndex, const char* text) override;

    // Waits until the input callback has returned `count` times in all;
    // false after a generous timeout.
    bool WaitForInputs(uint64_t count);
    uint64_t inputs() const;
    // Arrivals and removals the device-change callback was given.
    int unitChanges() const { return unitChanges_.load(); }
    std::vector<TextCall> textCalls() const;

private:
    static int CountedInput(int deviceType, uint16_t unitIndex, const void* record);
    static int CountedChange(int deviceType, uint16_t unitIndex, int event);

    QZDEV_InputCallback inner_ = nullptr;
    QZDEV_DeviceChangeCallback innerChange_ = nullptr;
    std::atomic<int> unitChanges_{0};
    mutable std::mutex mutex_;
    std::condition_variable returned_;
    uint64_t inputs_ = 0;
    std::vector<TextCall> textCalls_;
};

class DialogTest : public qzdev::test::SimBusTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A panel from a model file of models/, changed by `edit` before it is
    // added to the bus.
    SimDeviceId AddPanel(const std::string& modelFile = "zephal-v2.rec",
                         const std::function<void(SimDeviceModel&)>& edit = {});
    // Constructs the dialog and runs OnInitDialog.
    void StartDialog();
    // Two panels, first_ of version 2 and second_ of version 1, then the
    // dialog started.
    void StartTwoPanels();
    // The panel sends an input report; returns once the dialog has handled
    // it, after the GUI thread ran what was posted.
    void Send(SimDeviceId panel, const ZephalInputState& input);
    // Sends without waiting; WaitForHandled then waits for all sent so far.
    void SendOnly(SimDeviceId panel, const ZephalInputState& input);
    void WaitForHandled();
    // Delivers the library's device events as the GUI thread's loop would,
    // until the dialog was told of an arrival or removal.
    void DeliverDeviceEvents();

    // What the panel received so far, and what it shows after it.
    std::vector<std::vector<uint8_t>> Reports(SimDeviceId panel);
    PanelOutputs Shows(SimDeviceId panel);
    // Waits until the panel has received `count` reports in all.
    void WaitForReports(SimDeviceId panel, size_t count);
    // Queues a marker LED report to unit `unitIndex` and waits until `panel`
    // received it: every report queued before it has then arrived. Returns
    // the number of reports the panel received before the marker.
    size_t Fence(SimDeviceId panel, int unitIndex);
    static constexpr uint32_t kFenceMask = 0xFE0CE5A1;

    RecordingView view_;
    TestLibrary library_;
    std::unique_ptr<CZephalChkDlg> dialog_;
    SimDeviceId first_ = 0, second_ = 0;  // StartTwoPanels' panels

private:
    uint64_t sent_ = 0;
};

// Input records, by field.
ZephalInputState Switches(uint32_t word);
ZephalInputState Steps(int crsL, int spd, int hdg, int alt, int vs, int crsR, uint32_t switches = 0);

// The report's own bytes: an 8-byte output report of a version 2.00 panel
// is cut to the length of its report ID.
std::vector<uint8_t> Payload(const std::vector<uint8_t>& report);

}  // namespace zephalchk::test
