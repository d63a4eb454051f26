/*
 * Keeps the dialog's state in plain maps, filled at first with the template's captions. Setters
 * apply the limits a real control would. Posted tasks queue under the mutex and run, oldest first,
 * on whichever thread calls RunPosted; only that queue is locked, the maps are not.
 */
#include "app/recording_view.h"

#include <algorithm>

#include "control_ids.h"
#include "dialog_template.h"

namespace zephalchk::test {

RecordingView::RecordingView() {
    for (const ControlTemplate& control : MainDialogTemplate().controls)
        if (control.id != kNoId && control.kind == ControlKind::CenteredText) texts[control.id] = control.caption;
}

void RecordingView::SetSliderRange(int id, int minimum, int maximum) {
    Slider& slider = sliders[id];
    slider.minimum = minimum;
    slider.maximum = maximum;
    // A narrower range moves the slider to its nearest end: position 0 becomes 5 under 5 to 10.
    slider.position = std::clamp(slider.position, minimum, maximum);
}

void RecordingView::SetSliderPos(int id, int position) {
    Slider& slider = sliders[id];
    slider.position = std::clamp(position, slider.minimum, slider.maximum);
}

void RecordingView::CheckRadio(int id) {
    for (const int radio : {kIdAllOn, kIdAllOff, kIdTrackSwitches}) checked[radio] = radio == id;
}

void RecordingView::PostToGuiThread(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(task));
}

int RecordingView::RunPosted() {
    int ran = 0;
    for (;;) {
        std::function<void()> task;
        {
            // The lock ends before the task runs, so a task can post another without deadlock.
            std::lock_guard lock(mutex_);
            if (posted_.empty()) return ran;
            task = std::move(posted_.front());
            posted_.pop_front();
        }
        task();
        ++ran;
    }
}

size_t RecordingView::Pending() const {
    std::lock_guard lock(mutex_);
    return posted_.size();
}

}  // namespace zephalchk::test
