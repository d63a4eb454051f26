// The knob sliders and switch lamps as the dialog logic last set them, kept
// apart from the widgets so that input handled on a read thread can change
// them without touching the GUI: the read thread changes the mirror and asks
// for one apply on the GUI thread; however many reports arrive before that
// apply runs, the GUI thread has at most one apply waiting, and it shows the
// latest state.
#pragma once

#include <array>
#include <atomic>
#include <mutex>

#include "dialog_view.h"

namespace zephalchk {

inline constexpr int kKnobCount = 6;
inline constexpr int kSliderMinimum = 0;
inline constexpr int kSliderMaximum = 15;

class ControlMirror {
public:
    explicit ControlMirror(DialogView& view);

    // Any thread. The knob slider's position as the logic last set it.
    int Knob(int knob) const;
    // Any thread. Moves a knob slider by `delta`, kept within the slider's range.
    void StepKnob(int knob, int delta);
    // Any thread. Sets switch lamp `lamp` to its image of `set`.
    void SetLamp(int lamp, LampSet set);
    // Any thread, never waiting for the GUI thread: has the GUI thread apply
    // the changes, unless an apply is already waiting there.
    void PostApply();

    // GUI thread: shows what changed since the last apply.
    void Apply();
    // GUI thread: the logic has itself shown these on the view.
    void KnobsShown(int position);
    void LampsShown(LampSet set);
    // GUI thread: the user moved a knob slider.
    void KnobMovedByUser(int knob, int position);

private:
    struct Controls {
        std::array<int, kKnobCount> knobs{};
        std::array<LampSet, kLampCount> lamps{};
    };

    DialogView& view_;
    mutable std::mutex mutex_;
    Controls wanted_;       // guarded by mutex_
    bool changed_ = false;  // guarded by mutex_: wanted_ differs from what the last post covered
    Controls shown_;        // GUI thread only
    std::atomic<bool> applyPosted_{false};
};

}  // namespace zephalchk
