// The panel check's main dialog in Qt Widgets: the controls of the dialog
// template, the 24 switch lamps, the command menu (the dialog's context
// menu, since a window manager's system menu cannot be extended), the
// brightness timer and the library's device events. Every event is handed
// to the toolkit-free dialog logic, which works the controls through the
// DialogView operations implemented here.
#pragma once

#include <QDialog>
#include <QMenu>
#include <QPixmap>

#include <array>
#include <map>
#include <memory>
#include <vector>

#include "dialog_view.h"
#include "panel_library.h"
#include "zephal_chk_dlg.h"

class QLabel;
class QSocketNotifier;

namespace zephalchk {

class MainWindow : public QDialog, public DialogView {
    Q_OBJECT

public:
    MainWindow(PanelLibrary& library, void* instanceHandle, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Initialises the dialog, runs it until it closes and shuts it down;
    // returns the code the run ended with (-1 when the library could not
    // start). The program's other windows (the virtual panels) stay usable.
    int RunModal();
    // Closes the dialog as its Exit button does, ending first a menu or a
    // modal box that is open over it (their loops run inside the dialog's).
    // Before the run it makes the run end as soon as it starts.
    void CloseAsExit();

    CZephalChkDlg& logic() { return logic_; }
    // The control with a template id, or null.
    QWidget* control(int id) const;
    QLabel* lamp(int lamp) const;
    // The lamp set and image lamp `lamp` shows.
    std::pair<LampSet, int> lampImage(int lamp) const;
    QMenu& commandMenu() { return menu_; }

    // DialogView
    void SetText(int id, std::string_view text) override;
    std::string GetText(int id) override;
    void Enable(int id, bool enable) override;
    void SetSliderRange(int id, int minimum, int maximum) override;
    void SetSliderPos(int id, int position) override;
    int GetSliderPos(int id) override;
    bool IsChecked(int id) override;
    void CheckRadio(int id) override;
    bool LoadLampSet(LampSet set) override;
    void CreateLamp(int lamp, PixelRect rect) override;
    void ShowLamp(int lamp) override;
    void SetLampImage(int lamp, LampSet set, int image) override;
    void AppendMenuSeparator() override;
    void AppendMenuCommand(int command, std::string_view text) override;
    void SetWindowIcon() override;
    void RunAboutDialog() override;
    void MessageBox(std::string_view text) override;
    void PostQuit(int code) override;
    void StartTimer(int id, int periodMs) override;
    void PostToGuiThread(std::function<void()> task) override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void ConnectControls();
    void RunCommand(int command);
    void WatchDeviceEvents();

    CZephalChkDlg logic_;
    std::map<int, QWidget*> controls_;
    std::array<QLabel*, kLampCount> lamps_{};
    std::array<std::pair<LampSet, int>, kLampCount> lampImages_{};
    std::map<LampSet, std::vector<QPixmap>> lampSets_;
    QMenu menu_;
    QSocketNotifier* deviceEvents_ = nullptr;
    bool quitRequested_ = false;
    bool closeRequested_ = false;
    int quitCode_ = 0;
    bool running_ = false;
};

}  // namespace zephalchk
