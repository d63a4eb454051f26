// The virtual panel window on Qt's offscreen platform: the colours that
// brightness dims, the segments and decimal points drawn from the segment
// bytes, the LEDs, and the input reports its knobs (buttons and mouse
// wheel) and switches send, read as the library reads them.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSpontaneKeyEvent>
#include <QToolButton>
#include <QWheelEvent>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/qt_support.h"
#include "default_panels.h"
#include "knob_control.h"
#include "led_row.h"
#include "panel_look.h"
#include "platform/wake_event.h"
#include "seven_segment_display.h"
#include "simulated_panels.h"
#include "virtual_panel_window.h"

namespace zephalchk::test {
namespace {

// Colours as drawn, give or take what the rounding of a blend does.
::testing::AssertionResult Near(const QColor& drawn, const QColor& expected) {
    const int off = std::abs(drawn.red() - expected.red()) + std::abs(drawn.green() - expected.green()) +
                    std::abs(drawn.blue() - expected.blue());
    if (off <= 6) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "drew " << drawn.name().toStdString() << ", expected "
                                         << expected.name().toStdString();
}

QColor PixelAt(const QImage& image, QPointF point) {
    return image.pixelColor(static_cast<int>(point.x()), static_cast<int>(point.y()));
}

class VirtualPanelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Application(); }
};

TEST_F(VirtualPanelTest, BrightnessScalesLitSegmentsAndLedsAndLeavesUnlitOnes) {
    EXPECT_DOUBLE_EQ(LitShare(15), 1.0);
    EXPECT_DOUBLE_EQ(LitShare(-1), 1.0);  // none sent yet: the panel's own level
    EXPECT_DOUBLE_EQ(LitShare(0), 0.3);
    EXPECT_DOUBLE_EQ(LitShare(31), LitShare(15));  // only the low four bits count
    EXPECT_DOUBLE_EQ(LitShare(16), LitShare(0));
    for (int level = 1; level <= 15; ++level) {
        EXPECT_GT(SegmentColour(true, level).red(), SegmentColour(true, level - 1).red()) << level;
        EXPECT_GT(LedColour(true, level).green(), LedColour(true, level - 1).green()) << level;
        EXPECT_EQ(SegmentColour(false, level), SegmentColour(false, 0));
        EXPECT_EQ(LedColour(false, level), LedColour(false, 0));
    }
    // The lowest level still stands out from an unlit segment or LED.
    EXPECT_GT(SegmentColour(true, 0).red(), SegmentColour(false, 0).red() + 20);
    EXPECT_GT(LedColour(true, 0).green(), LedColour(false, 0).green() + 20);
}

TEST_F(VirtualPanelTest, DisplayDrawsSegmentsAndDecimalPointsAsBrightAsTheLevel) {
    SevenSegmentDisplay display(3);
    display.resize(display.sizeHint());
    display.setSegments({0x08, 0x80, 0x00, 0, 0});  // d of digit 1, the point of digit 2
    constexpr int kSegmentD = 3;
    constexpr int kPoint = 7;
    for (const int level : {15, 0}) {
        SCOPED_TRACE(level);
        display.setBrightness(level);
        const QImage image = display.grab().toImage();
        const QColor lit = SegmentColour(true, level);
        const QColor unlit = SegmentColour(false, level);
        EXPECT_TRUE(Near(PixelAt(image, SevenSegmentDisplay::SegmentCentre(0, kSegmentD)), lit));
        EXPECT_TRUE(Near(PixelAt(image, SevenSegmentDisplay::SegmentCentre(0, kPoint)), unlit));
        EXPECT_TRUE(Near(PixelAt(image, SevenSegmentDisplay::SegmentCentre(1, kPoint)), lit));
        EXPECT_TRUE(Near(PixelAt(image, SevenSegmentDisplay::SegmentCentre(1, kSegmentD)), unlit));
        for (int segment = 0; segment <= kPoint; ++segment)
            EXPECT_TRUE(Near(PixelAt(image, SevenSegmentDisplay::SegmentCentre(2, segment)), unlit)) << segment;
    }

    LedRow leds;
    leds.resize(leds.sizeHint());
    leds.setMask(0x80000001u);
    for (const int level : {15, 0}) {
        leds.setBrightness(level);
        const QImage image = leds.grab().toImage();
        EXPECT_TRUE(Near(image.pixelColor(LedRow::LedCentre(0)), LedColour(true, level))) << level;
        EXPECT_TRUE(Near(image.pixelColor(LedRow::LedCentre(1)), LedColour(false, level))) << level;
        EXPECT_TRUE(Near(image.pixelColor(LedRow::LedCentre(31)), LedColour(true, level))) << level;
    }
}

// A virtual panel of the built-in model, read through a handle of its own
// as a unit's read thread reads it.
class VirtualPanelInputTest : public VirtualPanelTest {
protected:
    void SetUp() override {
        qzdev::platform::sim::RecordingError error;
        ASSERT_TRUE(DefaultPanels(1, devices_, error)) << error.message();
        Open();
    }

    // The panel of devices_[0], its reading handle and its window.
    void Open() {
        panels_ = SimulatedPanels::FromDevices(devices_);
        const SimulatedPanels::Panel& panel = panels_->panels().at(0);
        handle_ = panels_->bus().open(panels_->bus().pathOf(panel.id));
        ASSERT_TRUE(handle_);
        // One read, cancelled at once, makes it the reading handle whose
        // unread reports the bus counts.
        std::vector<uint8_t> none(8);
        wake_.signal();
        ASSERT_EQ(handle_->readInput(none, wake_).status, qzdev::platform::ReadStatus::Cancelled);
        wake_.reset();
        // The test takes the input as a program's input callback would: a
        // player need not wait for the library to say it wants input.
        panels_->bus().inputWanted();
        window_ = std::make_unique<VirtualPanelWindow>(*panels_, panel, 1);
        window_->show();
    }

    // The next input report the panel sent; it sends before the click or
    // the wheel event returns, so one that is not there never comes.
    std::vector<uint8_t> NextReport() {
        if (panels_->bus().undeliveredInput(panels_->panels()[0].id) == 0) {
            ADD_FAILURE() << "no report sent";
            return {};
        }
        std::vector<uint8_t> report(8);
        const qzdev::platform::ReadResult read = handle_->readInput(report, wake_);
        EXPECT_EQ(read.status, qzdev::platform::ReadStatus::Report);
        return report;
    }
    // Turns the mouse wheel by `angle` over `widget`, as the window system
    // does: a wheel event that nobody under the pointer takes goes on to
    // the widgets around it.
    static void Wheel(QWidget* widget, int angle) {
        const QPointF centre(widget->width() / 2.0, widget->height() / 2.0);
        QWheelEvent event(centre, widget->mapToGlobal(centre), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&event);
        QApplication::instance()->notify(widget, &event);  // sendEvent() would make it not spontaneous
    }

    std::vector<qzdev::platform::sim::RecordedDevice> devices_;
    std::unique_ptr<SimulatedPanels> panels_;
    std::unique_ptr<qzdev::platform::HidHandle> handle_;
    qzdev::platform::WakeEvent wake_;
    std::unique_ptr<VirtualPanelWindow> window_;
};

TEST_F(VirtualPanelInputTest, KnobsAndSwitchesSendTheirStepsAndTheSwitchWord) {
    using Bytes = std::vector<uint8_t>;
    // The DISENGAGE bar (switch bit 31) down: in this and every report after.
    window_->switchButton(31)->click();
    EXPECT_EQ(NextReport(), (Bytes{0x01, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00}));
    EXPECT_EQ(window_->switchWord(), 0x80000000u);

    struct Case {
        const char* what;
        std::function<void()> act;
        std::vector<Bytes> reports;
    };
    const Case cases[] = {
        {"COURSE L +",
         [&] { window_->knob(0)->upButton()->click(); },
         {{0x01, 0x10, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00}}},
        {"IAS/MACH wheel up over its display",
         [&] { Wheel(window_->knob(1)->display(), 120); },
         {{0x01, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0x00}}},
        {"HEADING two notches up",
         [&] { Wheel(window_->knob(2), 240); },
         {{0x01, 0x02, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00}}},
        {"ALTITUDE nine notches down: two reports",
         [&] { Wheel(window_->knob(3)->display(), -9 * 120); },
         {{0x01, 0x00, 0x00, 0x80, 0x80, 0x00, 0x00, 0x00}, {0x01, 0x00, 0x00, 0xF0, 0x80, 0x00, 0x00, 0x00}}},
        {"VERT SPEED -",
         [&] { window_->knob(4)->downButton()->click(); },
         {{0x01, 0x00, 0x0F, 0x00, 0x80, 0x00, 0x00, 0x00}}},
        {"COURSE R - over its button by the wheel",
         [&] { Wheel(window_->knob(5)->downButton(), -120); },
         {{0x01, 0x00, 0x00, 0x0F, 0x80, 0x00, 0x00, 0x00}}},
        {"switch 1 on", [&] { window_->switchButton(0)->click(); }, {{0x01, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x01}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        for (const Bytes& expected : c.reports) EXPECT_EQ(NextReport(), expected);
        EXPECT_EQ(panels_->bus().undeliveredInput(panels_->panels()[0].id), 0u);  // and nothing more
    }
    SaveScreenshot(*window_, "virtual-panel-switches.png");
}

TEST_F(VirtualPanelInputTest, SwitchButtonsShowAndKeepTheSwitchesTheRecordingSets) {
    // At open switches 1 and 3 are on; the recording then turns on switch 9.
    devices_[0].model.featureReplies[16] = {0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05};
    devices_[0].reports = {{0.0, {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x05}, 1}};
    window_.reset();
    Open();
    const auto pressed = [&] {
        uint32_t word = 0;
        for (int bit = 0; bit < 32; ++bit)
            if (window_->switchButton(bit)->isChecked()) word |= 1u << bit;
        return word;
    };
    EXPECT_EQ(pressed(), 0x005u);

    panels_->StartPlaying();
    ASSERT_TRUE(panels_->WaitUntilPlayed(std::chrono::seconds(5)));
    EXPECT_EQ(NextReport(), (std::vector<uint8_t>{0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x05}));
    window_->Refresh();
    EXPECT_EQ(pressed(), 0x105u);

    // Switch 6 joins the recorded ones, in the report and on the buttons;
    // a knob's report carries them too.
    window_->switchButton(5)->click();
    EXPECT_EQ(NextReport(), (std::vector<uint8_t>{0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x25}));
    EXPECT_EQ(pressed(), 0x125u);
    window_->knob(0)->upButton()->click();
    EXPECT_EQ(NextReport(), (std::vector<uint8_t>{0x01, 0x10, 0x00, 0x00, 0x00, 0x00, 0x01, 0x25}));
    window_->switchButton(0)->click();
    EXPECT_EQ(NextReport(), (std::vector<uint8_t>{0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x24}));
    EXPECT_EQ(pressed(), 0x124u);
}

TEST_F(VirtualPanelInputTest, WindowShowsWhatThePanelReceivedAndItsPlug) {
    // What the library would send: "12.3" on COURSE L, LEDs, brightness 3.
    const qzdev::platform::sim::SimDeviceId id = panels_->panels()[0].id;
    ASSERT_TRUE(handle_->writeOutput(std::vector<uint8_t>{0x03, 0x06, 0xDB, 0x4F, 0xDD, 0xDD, 0xDD, 0xDD}));
    ASSERT_TRUE(handle_->writeOutput(std::vector<uint8_t>{0x0F, 0x80, 0x00, 0x00, 0x01, 0xDD, 0xDD, 0xDD}));
    ASSERT_TRUE(handle_->writeOutput(std::vector<uint8_t>{0x0E, 0x03, 0xDD, 0xDD, 0xDD, 0xDD, 0xDD, 0xDD}));
    window_->Refresh();
    SevenSegmentDisplay* courseLeft = window_->knob(0)->display();
    EXPECT_EQ(courseLeft->segments(), (std::array<uint8_t, 5>{0x06, 0xDB, 0x4F, 0, 0}));
    EXPECT_EQ(courseLeft->brightness(), 3);
    EXPECT_EQ(window_->leds()->mask(), 0x80000001u);
    EXPECT_EQ(window_->brightnessLabel()->text(), QStringLiteral("Brightness 3"));
    // The decimal point of the second digit is drawn, at level 3.
    const QImage image = courseLeft->grab().toImage();
    EXPECT_TRUE(Near(PixelAt(image, SevenSegmentDisplay::SegmentCentre(1, 7)), SegmentColour(true, 3)));
    SaveScreenshot(*window_, "virtual-panel-received.png");

    window_->plugButton()->click();
    EXPECT_FALSE(panels_->Present(id));
    window_->Refresh();
    EXPECT_EQ(courseLeft->segments(), (std::array<uint8_t, 5>{}));
    EXPECT_EQ(window_->leds()->mask(), 0u);
    window_->plugButton()->click();
    EXPECT_TRUE(panels_->Present(id));
}

}  // namespace
}  // namespace zephalchk::test
