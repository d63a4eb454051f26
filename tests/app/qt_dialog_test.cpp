// The Qt dialog itself on Qt's offscreen platform, on the simulated bus: its
// controls as the template places them, a pattern button and "Update All
// Displays" reaching a panel, panel input reaching the lamps through the GUI
// thread, the About item, the message box of a failed library start, the
// virtual panel windows working with the dialog, and the close that SIGINT
// and SIGTERM ask for.
//
// With ZEPHALCHK_SCREENSHOTS set to a directory, the dialog, the About
// dialog and the virtual panel windows are saved there as PNG files.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <condition_variable>
#include <functional>

#include "app/dialog_fixture.h"
#include "app/qt_support.h"
#include "control_ids.h"
#include "dialog_template.h"
#include "main_window.h"
#include "resources.h"
#include "simulated_panels.h"
#include "template_widgets.h"
#include "virtual_panel_window.h"
#include "virtual_panels.h"
#include "knob_control.h"
#include "led_row.h"
#include "seven_segment_display.h"
#include "signal_close.h"

namespace zephalchk::test {
namespace {

// The instance handle: non-null turns on the library's device events.
char g_instance;

// Runs `steps` inside the dialog's modal run, then ends the run.
int RunDialog(MainWindow& window, const std::function<void()>& steps) {
    QTimer::singleShot(0, &window, [&] {
        steps();
        window.done(0);
    });
    return window.RunModal();
}

class QtDialogTest : public DialogTest {
protected:
    static void SetUpTestSuite() { Application(); }
};

TEST_F(QtDialogTest, ControlsSitWhereTheTemplatePutsThem) {
    MainWindow window(library_, nullptr);
    const DialogTemplate& dialog = MainDialogTemplate();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tarvex QZ-ZEPHAL -- Panel Check"));
    EXPECT_EQ(window.size(), QSize(560, 502));
    QRect switches;
    for (QGroupBox* group : window.findChildren<QGroupBox*>())
        if (group->title() == QStringLiteral("Switches")) switches = group->geometry();
    for (const ControlTemplate& control : dialog.controls) {
        const QString name = control.id == kNoId ? QString() : QStringLiteral("control%1").arg(control.id);
        QWidget* widget = control.id == kNoId ? nullptr : window.findChild<QWidget*>(name);
        if (control.id != kNoId) {
            ASSERT_NE(widget, nullptr) << name.toStdString();
            EXPECT_EQ(widget->property("controlId").toInt(), control.id);
            EXPECT_EQ(widget->geometry(), PixelRectOf(control.place)) << name.toStdString();
        }
    }
    // Two examples in pixels: the first button and the brightness label.
    EXPECT_EQ(window.control(kIdPattern123)->geometry(), QRect(44, 46, 114, 23));
    EXPECT_EQ(window.control(kIdBrightnessLabel)->geometry(), QRect(185, 450, 23, 13));
    EXPECT_EQ(qobject_cast<QPushButton*>(window.control(kIdExit))->isDefault(), true);
    EXPECT_EQ(qobject_cast<QAbstractButton*>(window.control(kIdPattern123))->text(),
              QStringLiteral("\"123 ...\" Pattern"));
    EXPECT_EQ(qobject_cast<QSlider*>(window.control(kIdSliderVS))->orientation(), Qt::Vertical);

    // The program's main window, fixed in size, without minimise or maximise box.
    EXPECT_EQ(window.windowType(), Qt::Window);
    EXPECT_FALSE(window.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(window.minimumSize(), window.maximumSize());

    // The tab order is the template's.
    QWidget* next = window.control(kIdPattern123);
    for (const int id : {kIdPatternDashes, kIdUpdateAllDisplays, kIdTenTimes, kIdEditCrsL}) {
        next = next->nextInFocusChain();
        EXPECT_EQ(next, window.control(id)) << id;
    }

    // The lamps, made when the dialog initialises, fall inside the group.
    RunDialog(window, [&] {
        ASSERT_EQ(switches, QRect(6, 288, 543, 115));
        for (int lamp = 0; lamp < kLampCount; ++lamp) {
            const QRect rect = window.lamp(lamp)->geometry();
            EXPECT_EQ(rect.size(), QSize(16, 16));
            EXPECT_TRUE(switches.contains(rect)) << lamp;
        }
        EXPECT_EQ(window.lamp(12)->geometry().topLeft(), QPoint(120, 345));
    });
}

TEST_F(QtDialogTest, PatternButtonAndUpdateReachThePanelAndInputReachesTheLamps) {
    const SimDeviceId panel = AddPanel("zephal-v2.rec");
    MainWindow window(library_, &g_instance);
    RunDialog(window, [&] {
        EXPECT_EQ(qobject_cast<QLabel*>(window.control(kIdStatus))->text(), QStringLiteral("Unit 1 FW: v2.00\n"));
        // The focus starts on the first tab stop: Space runs the pattern
        // and leaves the dialog open.
        ASSERT_EQ(window.focusWidget(), window.control(kIdPattern123));
        QTest::keyClick(window.focusWidget(), Qt::Key_Space);
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(qobject_cast<QLineEdit*>(window.control(kIdEditSpd))->text(), QStringLiteral("12345"));
        QTest::mouseClick(qobject_cast<QPushButton*>(window.control(kIdUpdateAllDisplays)), Qt::LeftButton);
        Fence(panel, 0);
        EXPECT_EQ(Shows(panel).displays[0], (std::array<uint8_t, 5>{0x06, 0x5B, 0x4F, 0, 0}));
        EXPECT_EQ(Shows(panel).displays[4], (std::array<uint8_t, 5>{0x06, 0x5B, 0x4F, 0x66, 0x6D}));

        // The read thread posts; the GUI thread shows the lamp and the slider.
        SendOnly(panel, Steps(0, 0, -3, 0, 0, 0, 0x800001));
        ASSERT_TRUE(library_.WaitForInputs(1));
        EXPECT_TRUE(ProcessEventsUntil([&] { return window.lampImage(0) == std::make_pair(LampSet::Lit, 0); }));
        EXPECT_EQ(window.lampImage(23), std::make_pair(LampSet::Lit, 23));
        EXPECT_EQ(window.lampImage(1), std::make_pair(LampSet::Dark, 1));
        EXPECT_EQ(qobject_cast<QSlider*>(window.control(kIdSliderHdg))->value(), 5);
        const QImage lit = LoadLampStrip(LampSet::Lit)[0].toImage();
        EXPECT_EQ(window.lamp(0)->pixmap().toImage(), lit);
        SaveScreenshot(window, "main-dialog.png");
    });
}

TEST_F(QtDialogTest, PanelsPluggedInAndPulledReachTheDialogThroughItsEventLoop) {
    MainWindow window(library_, &g_instance);
    RunDialog(window, [&] {
        const SimDeviceId panel = AddPanel("zephal-v1.rec");
        auto* status = qobject_cast<QLabel*>(window.control(kIdStatus));
        EXPECT_TRUE(ProcessEventsUntil([&] { return status->text() == QStringLiteral("Unit 1 FW v1.16\n"); }));
        EXPECT_TRUE(window.control(kIdSliderCrsL)->isEnabled());
        bus().unplug(panel);
        EXPECT_TRUE(ProcessEventsUntil([&] { return status->text() == QStringLiteral("Disconnected"); }));
        EXPECT_FALSE(window.control(kIdSliderCrsL)->isEnabled());
    });
}

TEST_F(QtDialogTest, AboutItemOfTheCommandMenuOpensTheAboutDialog) {
    MainWindow window(library_, nullptr);
    RunDialog(window, [&] {
        QAction* about = nullptr;
        for (QAction* action : window.commandMenu().actions())
            if (action->text() == QStringLiteral("&About ZephalChk ...")) about = action;
        ASSERT_NE(about, nullptr);
        EXPECT_TRUE(window.commandMenu().actions().at(1)->isSeparator());
        QString caption;
        QTimer::singleShot(0, &window, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            caption = modal->windowTitle();
            EXPECT_EQ(modal->size(), QSize(438, 202));
            SaveScreenshot(*modal, "about-dialog.png");
            qobject_cast<QDialog*>(modal)->accept();
        });
        about->trigger();
        EXPECT_EQ(caption, QStringLiteral("About ZephalChk"));
    });
}

TEST_F(QtDialogTest, FailedLibraryStartShowsTheMessageAndEndsTheRun) {
    library_.initResult = 1;
    MainWindow window(library_, nullptr);
    QString text;
    QTimer::singleShot(0, &window, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        text = box->text();
        EXPECT_EQ(box->windowTitle(), QStringLiteral("ZephalChk"));
        box->button(QMessageBox::Ok)->click();
    });
    bool dialogShown = false;
    QTimer::singleShot(0, &window, [&] { dialogShown = window.isVisible(); });
    EXPECT_EQ(window.RunModal(), -1);
    EXPECT_EQ(text, QStringLiteral("QZDEV_Init() returned error!! QZDEV API not initialized."));
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(dialogShown);
    EXPECT_EQ(library_.inputRegistrations, 0);
}

TEST_F(QtDialogTest, VirtualPanelsShowWhatTheyWereSentAndSendTheirSwitchesAndPlug) {
    std::string error;
    auto panels = SimulatedPanels::Load(
        {std::string(QZDEV_MODEL_DIR) + "/zephal-v2.rec", std::string(QZDEV_MODEL_DIR) + "/zephal-v1.rec"}, error);
    ASSERT_TRUE(panels) << error;
    panels->Use();
    ASSERT_EQ(panels->panels().size(), 2u);
    VirtualPanels virtualPanels(*panels);
    MainWindow window(library_, &g_instance);
    virtualPanels.ShowBeside(window);
    // A top-level window per panel.
    ASSERT_EQ(virtualPanels.windows().size(), 2u);
    VirtualPanelWindow& first = *virtualPanels.windows()[0];
    VirtualPanelWindow& second = *virtualPanels.windows()[1];
    EXPECT_TRUE(first.isWindow());
    EXPECT_TRUE(first.isVisible());
    EXPECT_TRUE(first.windowTitle().contains(QStringLiteral("S/N ZPH-000456")));
    EXPECT_TRUE(second.windowTitle().contains(QStringLiteral("S/N ZPH-000123")));
    RunDialog(window, [&] {
        // Beside the dialog, the second below the first, all on the screen.
        const QRect screen = window.screen()->availableGeometry();
        EXPECT_TRUE(screen.contains(window.frameGeometry())) << window.frameGeometry().x();
        EXPECT_GT(first.frameGeometry().left(), window.frameGeometry().right());
        EXPECT_EQ(second.frameGeometry().left(), first.frameGeometry().left());
        EXPECT_GT(second.frameGeometry().top(), first.frameGeometry().bottom());
        for (const QWidget* panel : {&first, &second}) EXPECT_TRUE(screen.contains(panel->frameGeometry()));

        // A switch of the virtual panel lights lamp 5 and the panel's LED 5.
        first.switchButton(5)->click();
        ASSERT_TRUE(library_.WaitForInputs(1));
        EXPECT_TRUE(ProcessEventsUntil([&] { return window.lampImage(5).first == LampSet::Lit; }));
        EXPECT_TRUE(ProcessEventsUntil([&] { return first.leds()->mask() == 0x20u; }));
        QTest::mouseClick(qobject_cast<QPushButton*>(window.control(kIdPattern123)), Qt::LeftButton);
        QTest::mouseClick(qobject_cast<QPushButton*>(window.control(kIdUpdateAllDisplays)), Qt::LeftButton);
        EXPECT_TRUE(ProcessEventsUntil([&] { return first.knob(1)->display()->segments()[4] == 0x6D; }));
        EXPECT_EQ(first.brightnessLabel()->text(), QStringLiteral("Brightness 8"));
        EXPECT_EQ(first.knob(1)->display()->brightness(), 8);
        SaveScreenshot(first, "virtual-panel-1.png");
        SaveScreenshot(*virtualPanels.windows()[1], "virtual-panel-2.png");
        SaveScreenshot(window, "main-dialog-simulated.png");

        // Pulled out, the first panel goes dark; plugged in again, the dialog
        // shows it as an arrival.
        QPushButton* plug = first.plugButton();
        plug->click();
        EXPECT_FALSE(panels->Present(first.panel().id));
        EXPECT_EQ(plug->text(), QStringLiteral("Pulled out"));
        EXPECT_TRUE(
            ProcessEventsUntil([&] { return first.knob(1)->display()->segments() == std::array<uint8_t, 5>{}; }));
        plug->click();
        auto* status = qobject_cast<QLabel*>(window.control(kIdStatus));
        EXPECT_TRUE(ProcessEventsUntil([&] { return status->text() == QStringLiteral("Unit 1 FW v2.00\n"); }));

        // A pull that is not the window's own (a recording's) moves its plug.
        panels->Unplug(virtualPanels.windows()[1]->panel().id);
        EXPECT_TRUE(ProcessEventsUntil([&] { return !virtualPanels.windows()[1]->plugButton()->isChecked(); }));
    });
}

TEST_F(QtDialogTest, CloseAsExitEndsABoxOpenOverTheDialogAndBlanksThePanels) {
    const SimDeviceId panel = AddPanel("zephal-v2.rec");
    MainWindow window(library_, &g_instance);
    bool aboutOpen = false;
    QTimer::singleShot(0, &window, [&] {
        // The About box runs a loop of its own; the close comes while it is open.
        QTimer::singleShot(0, &window, [&] {
            aboutOpen = QApplication::activeModalWidget() != nullptr;
            window.CloseAsExit();
        });
        window.logic().OnSysCommand(kCommandAbout);
    });
    EXPECT_EQ(window.RunModal(), QDialog::Accepted);
    EXPECT_TRUE(aboutOpen);
    EXPECT_EQ(library_.closes, 1);
    // The last reports: the six blank displays and the dark LEDs.
    const std::vector<std::vector<uint8_t>> reports = Reports(panel);
    ASSERT_GE(reports.size(), 7u);
    const std::vector<std::vector<uint8_t>> last(reports.end() - 7, reports.end());
    EXPECT_EQ(Payload(last[0]), (std::vector<uint8_t>{3, 0, 0, 0}));
    EXPECT_EQ(Payload(last[5]), (std::vector<uint8_t>{13, 0, 0, 0}));
    EXPECT_EQ(Payload(last[6]), (std::vector<uint8_t>{15, 0, 0, 0, 0}));
}

TEST_F(QtDialogTest, SignalRunsTheCloseOnTheGuiThread) {
    bool closed = false;
    SignalClose closeOnSignal([&] { closed = true; });
    ASSERT_TRUE(closeOnSignal.active());
    ASSERT_EQ(raise(SIGTERM), 0);
    EXPECT_TRUE(ProcessEventsUntil([&] { return closed; }));
}

}  // namespace
}  // namespace zephalchk::test
