// A DialogView without a toolkit: it keeps the state of every control the
// dialog logic works, in the way the toolkit's controls would (sliders clamp,
// radio buttons exclude each other), and holds posted tasks until the test,
// playing the GUI thread, runs them.
#pragma once

#include <array>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dialog_view.h"

namespace zephalchk::test {

class RecordingView : public DialogView {
public:
    struct Slider {
        int minimum = 0, maximum = 100, position = 0;
    };
    struct MenuItem {
        int command = 0;  // 0 for a separator
        std::string text;
    };

    // The controls as the dialog template creates them.
    RecordingView();

    // What the controls show.
    std::map<int, std::string> texts;
    std::map<int, bool> disabled;  // absent: enabled
    std::map<int, Slider> sliders;
    std::map<int, bool> checked;
    std::array<std::optional<std::pair<LampSet, int>>, kLampCount> lamps{};
    std::array<PixelRect, kLampCount> lampRects{};
    std::vector<LampSet> lampSetsLoaded;
    std::vector<MenuItem> menu;
    bool iconSet = false;
    int aboutRuns = 0;
    std::vector<std::string> messages;
    std::optional<int> quitCode;
    std::vector<std::pair<int, int>> timers;  // id, period

    // Test side: what the user does.
    void Type(int id, std::string text) { texts[id] = std::move(text); }
    void SetCheck(int id, bool check) { checked[id] = check; }
    void MoveSlider(int id, int position) { SetSliderPos(id, position); }

    bool enabled(int id) const { return disabled.count(id) == 0 || !disabled.at(id); }
    int position(int id) const { return sliders.at(id).position; }
    std::string text(int id) const { return texts.count(id) ? texts.at(id) : std::string(); }
    bool isChecked(int id) const { return checked.count(id) && checked.at(id); }

    // Runs the posted tasks, those they post included; returns how many ran.
    int RunPosted();
    // Tasks posted and not yet run.
    size_t Pending() const;

    void SetText(int id, std::string_view text) override { texts[id] = std::string(text); }
    std::string GetText(int id) override { return text(id); }
    void Enable(int id, bool enable) override { disabled[id] = !enable; }
    void SetSliderRange(int id, int minimum, int maximum) override;
    void SetSliderPos(int id, int position) override;
    int GetSliderPos(int id) override { return sliders[id].position; }
    bool IsChecked(int id) override { return isChecked(id); }
    void CheckRadio(int id) override;
    bool LoadLampSet(LampSet set) override {
        lampSetsLoaded.push_back(set);
        return true;
    }
    void CreateLamp(int lamp, PixelRect rect) override { lampRects[static_cast<size_t>(lamp)] = rect; }
    void ShowLamp(int) override {}
    void SetLampImage(int lamp, LampSet set, int image) override { lamps[static_cast<size_t>(lamp)] = {set, image}; }
    void AppendMenuSeparator() override { menu.push_back({0, {}}); }
    void AppendMenuCommand(int command, std::string_view text) override {
        menu.push_back({command, std::string(text)});
    }
    void SetWindowIcon() override { iconSet = true; }
    void RunAboutDialog() override { ++aboutRuns; }
    void MessageBox(std::string_view text) override { messages.emplace_back(text); }
    void PostQuit(int code) override { quitCode = code; }
    void StartTimer(int id, int periodMs) override { timers.emplace_back(id, periodMs); }
    void PostToGuiThread(std::function<void()> task) override;

private:
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> posted_;
};

}  // namespace zephalchk::test
