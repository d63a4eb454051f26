/*
 * Connects the toolkit-free dialog logic to Qt widgets in both directions. User events (clicks,
 * slider moves, menu commands, timers, the library's descriptor) are passed to logic_, which
 * answers through the view methods that look controls up by id. The constructor builds and
 * connects the controls, and RunModal then takes the logic from OnInitDialog through the event
 * loop to OnDestroy. The flags quitRequested_, closeRequested_ and running_ carry a request to end
 * across these stages, so that one made before the loop starts is not lost.
 */
#include "main_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QSocketNotifier>
#include <QTimer>

#include "about_dialog.h"
#include "control_ids.h"
#include "dialog_template.h"
#include "resources.h"
#include "template_widgets.h"
#include "texts.h"

namespace zephalchk {

namespace {

// The window menu's own Close command, handled by the default handling.
constexpr int kCommandClose = 0xF060;

// Null comes back for a null widget as well as for one of another class, so a single test after
// As<>(control(id)) covers an unknown id and a wrong kind of control.
template <class Widget>
Widget* As(QWidget* widget) {
    return qobject_cast<Widget*>(widget);
}

}  // namespace

MainWindow::MainWindow(PanelLibrary& library, void* instanceHandle, QWidget* parent)
    // The program's main window, with a task-bar button of its own (a
    // dialog-type window without a parent gets none from some task bars),
    // with a title and close box but neither minimise nor maximise box.
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      logic_(*this, library, instanceHandle) {
    const DialogTemplate& dialog = MainDialogTemplate();
    setWindowTitle(QString::fromUtf8(dialog.caption));
    setFont(TemplateFont());
    setFixedSize(ClientSizeOf(dialog));
    // Must come before the focus, the button group and ConnectControls, which all find their
    // widgets through this map.
    controls_ = CreateTemplateWidgets(dialog, this).byId;
    // The first tab stop has the focus when the window opens, not the
    // default button (Space right after the start would end the check).
    if (QWidget* first = control(FirstTabStop(dialog))) first->setFocus();

    // The three LED choices are one exclusive group.
    auto* ledChoice = new QButtonGroup(this);
    for (const int id : {kIdAllOn, kIdAllOff, kIdTrackSwitches}) ledChoice->addButton(As<QAbstractButton>(control(id)));

    QAction* close = menu_.addAction(tr("&Close"));
    connect(close, &QAction::triggered, this, [this] { RunCommand(kCommandClose); });
    ConnectControls();
}

MainWindow::~MainWindow() = default;

// Buttons are connected by `clicked`, which setChecked does not emit, so a choice the logic makes
// through CheckRadio does not run its handler.
void MainWindow::ConnectControls() {
    const auto onClick = [this](int id, void (CZephalChkDlg::*handler)()) {
        connect(As<QAbstractButton>(control(id)), &QAbstractButton::clicked, this,
                [this, handler] { (logic_.*handler)(); });
    };
    onClick(kIdPattern123, &CZephalChkDlg::On123Pattern);
    onClick(kIdPatternDashes, &CZephalChkDlg::OnDashesPattern);
    onClick(kIdUpdateAllDisplays, &CZephalChkDlg::OnUpdateAllDisplays);
    onClick(kIdTenTimes, &CZephalChkDlg::OnTenTimesWrites);
    onClick(kIdBacklight, &CZephalChkDlg::OnPanelBacklight);
    onClick(kIdAllOn, &CZephalChkDlg::OnAllOn);
    onClick(kIdAllOff, &CZephalChkDlg::OnAllOff);
    onClick(kIdTrackSwitches, &CZephalChkDlg::OnTrackSwitches);
    connect(As<QAbstractButton>(control(kIdExit)), &QAbstractButton::clicked, this, &QDialog::accept);

    for (const int id : kKnobSliders) {
        // actionTriggered is emitted when the slider's position has changed but value() has not
        // yet followed, which is why the handler passes on sliderPosition(); value() would still
        // be the old one.
        auto* slider = As<QSlider>(control(id));
        // Only the user's moves: positions the logic sets come back as no event.
        connect(slider, &QAbstractSlider::actionTriggered, this,
                [this, id, slider](int) { logic_.OnKnobSliderMoved(id, slider->sliderPosition()); });
    }
}

// The result of OnInitDialog is not needed here: a failed start has called PostQuit, which leaves
// quitRequested_ and quitCode_ set. The loop is then skipped, but OnDestroy runs on every path. A
// quit code of -1 becomes exit status 255 in main.
int MainWindow::RunModal() {
    logic_.OnInitDialog();
    int code = quitCode_;
    if (!quitRequested_ && closeRequested_) {
        // Asked to close while it initialised (a signal while its message
        // box was open): the run ends before it starts.
        code = QDialog::Accepted;
    } else if (!quitRequested_) {
        WatchDeviceEvents();
        // A local loop rather than exec(), which would block the other
        // windows of the program (the virtual panels) while the dialog runs.
        QEventLoop loop;
        // The dialog's result becomes the loop's return value: 1 after accept, 0 after reject, or
        // the code given to done().
        connect(this, &QDialog::finished, &loop, &QEventLoop::exit);
        show();
        running_ = true;
        code = loop.exec();
        running_ = false;
    }
    // The notifier watches a descriptor that belongs to the library, so it is switched off before
    // OnDestroy closes the library.
    if (deviceEvents_ != nullptr) deviceEvents_->setEnabled(false);
    logic_.OnDestroy();
    return quitRequested_ ? quitCode_ : code;
}

void MainWindow::CloseAsExit() {
    // Set first, because a close may come before the loop runs; RunModal reads the flag after
    // OnInitDialog and then does not open the window.
    closeRequested_ = true;
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    // Menus and modal dialogs run event loops nested in that of RunModal, which cannot return
    // until they have. This window is left out, as it has to end by accept and not by reject.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog != nullptr && dialog != this && dialog->isVisible() && dialog->isModal()) dialog->reject();
    }
    if (running_) accept();
}

// Called only after a successful start. Without a descriptor no notifier is created, hence the
// null test in RunModal.
void MainWindow::WatchDeviceEvents() {
    const int descriptor = logic_.EventDescriptor();
    if (descriptor < 0) return;
    deviceEvents_ = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    connect(deviceEvents_, &QSocketNotifier::activated, this, [this] { logic_.OnDeviceEvents(); });
}

QWidget* MainWindow::control(int id) const {
    const auto found = controls_.find(id);
    return found == controls_.end() ? nullptr : found->second;
}

QLabel* MainWindow::lamp(int lamp) const {
    return lamp >= 0 && lamp < kLampCount ? lamps_[static_cast<size_t>(lamp)] : nullptr;
}

// Unlike lamp(), this does not check the index, which must lie in 0 to kLampCount - 1.
std::pair<LampSet, int> MainWindow::lampImage(int lamp) const { return lampImages_[static_cast<size_t>(lamp)]; }

// The length is passed along because a string_view need not end in a null character. A control
// that is neither label nor line edit is left alone.
void MainWindow::SetText(int id, std::string_view text) {
    const QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (auto* label = As<QLabel>(control(id))) label->setText(shown);
    else if (auto* edit = As<QLineEdit>(control(id))) edit->setText(shown);
}

std::string MainWindow::GetText(int id) {
    if (auto* edit = As<QLineEdit>(control(id))) return edit->text().toStdString();
    if (auto* label = As<QLabel>(control(id))) return label->text().toStdString();
    return {};
}

void MainWindow::Enable(int id, bool enable) {
    if (QWidget* widget = control(id)) widget->setEnabled(enable);
}

void MainWindow::SetSliderRange(int id, int minimum, int maximum) {
    if (auto* slider = As<QSlider>(control(id))) slider->setRange(minimum, maximum);
}

void MainWindow::SetSliderPos(int id, int position) {
    // QSlider keeps the value within its range, as the logic expects.
    if (auto* slider = As<QSlider>(control(id))) slider->setValue(position);
}

// Inside OnKnobSliderMoved this still gives the value from before the move; the handler's
// `position` argument is the new one.
int MainWindow::GetSliderPos(int id) {
    auto* slider = As<QSlider>(control(id));
    return slider != nullptr ? slider->value() : 0;
}

bool MainWindow::IsChecked(int id) {
    auto* button = As<QAbstractButton>(control(id));
    return button != nullptr && button->isChecked();
}

// The exclusive group clears the other two LED choices when one of them is checked.
void MainWindow::CheckRadio(int id) {
    if (auto* button = As<QAbstractButton>(control(id))) button->setChecked(true);
}

// The strip is loaded into a local first, so a failure leaves an already loaded set as it was.
bool MainWindow::LoadLampSet(LampSet set) {
    std::vector<QPixmap> lamps = LoadLampStrip(set);
    if (lamps.empty()) return false;
    lampSets_[set] = std::move(lamps);
    return true;
}

// Right and bottom are exclusive: left 10 and right 26 give a width of 16. The label is a child of
// the window, which deletes it.
void MainWindow::CreateLamp(int lamp, PixelRect rect) {
    if (lamp < 0 || lamp >= kLampCount) return;
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("lamp%1").arg(lamp));
    label->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    label->show();
    lamps_[static_cast<size_t>(lamp)] = label;
}

void MainWindow::ShowLamp(int lamp) {
    // A child widget is shown without taking the focus.
    if (QLabel* label = this->lamp(lamp)) label->show();
}

// An unknown lamp, a set that was not loaded or an image outside the strip changes nothing.
// lampImages_ is written only together with the pixmap, so lampImage() reports what was last
// shown.
void MainWindow::SetLampImage(int lamp, LampSet set, int image) {
    QLabel* label = this->lamp(lamp);
    const auto found = lampSets_.find(set);
    if (label == nullptr || found == lampSets_.end() || image < 0 || image >= static_cast<int>(found->second.size()))
        return;
    label->setPixmap(found->second[static_cast<size_t>(image)]);
    lampImages_[static_cast<size_t>(lamp)] = {set, image};
}

void MainWindow::AppendMenuSeparator() { menu_.addSeparator(); }

void MainWindow::AppendMenuCommand(int command, std::string_view text) {
    QAction* action = menu_.addAction(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    action->setData(command);
    connect(action, &QAction::triggered, this, [this, command] { RunCommand(command); });
}

// The logic is asked first, and of the commands it declines only Close has an effect here. close()
// rejects the dialog, which ends the loop in RunModal with 0.
void MainWindow::RunCommand(int command) {
    if (logic_.OnSysCommand(command)) return;
    if (command == kCommandClose) close();
}

void MainWindow::contextMenuEvent(QContextMenuEvent* event) { menu_.exec(event->globalPos()); }

void MainWindow::SetWindowIcon() { setWindowIcon(ApplicationIcon()); }

void MainWindow::RunAboutDialog() {
    AboutDialog about(this);
    about.exec();
}

void MainWindow::MessageBox(std::string_view text) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(kProgramName),
                    QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QMessageBox::Ok, this);
    box.exec();
}

// Before the loop runs, the stored code is enough, as RunModal looks at it after OnInitDialog.
// While it runs, done() is queued so that the calling handler returns before the dialog ends.
void MainWindow::PostQuit(int code) {
    quitRequested_ = true;
    quitCode_ = code;
    if (running_)
        QMetaObject::invokeMethod(
            this, [this, code] { done(code); }, Qt::QueuedConnection);
}

// Each call adds another repeating timer, owned by the window; `id` is only handed back to
// OnTimer.
void MainWindow::StartTimer(int id, int periodMs) {
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this, id] { logic_.OnTimer(id); });
    timer->start(periodMs);
}

// Returns before the task has run, even when called on the GUI thread, so a read thread that holds
// the input lock does not wait here.
void MainWindow::PostToGuiThread(std::function<void()> task) {
    // Queued to this window's thread; dropped with the window.
    QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

}  // namespace zephalchk
