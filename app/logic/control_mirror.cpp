/*
 * Carries knob and lamp changes to the view through two copies of the controls, one wanted and one
 * shown. A caller changes the wanted copy with StepKnob or SetLamp and then calls PostApply to
 * have the change drawn; Apply later sends just the differences and makes the copies equal.
 */
#include "control_mirror.h"

#include <algorithm>

#include "control_ids.h"

namespace zephalchk {

ControlMirror::ControlMirror(DialogView& view) : view_(view) {
    wanted_.knobs.fill(8);
    wanted_.lamps.fill(LampSet::Grey);
    shown_ = wanted_;
}

int ControlMirror::Knob(int knob) const {
    std::lock_guard lock(mutex_);
    return wanted_.knobs[static_cast<size_t>(knob)];
}

void ControlMirror::StepKnob(int knob, int delta) {
    std::lock_guard lock(mutex_);
    int& position = wanted_.knobs[static_cast<size_t>(knob)];
    // At the end stop, 15 + 1 clamps back to 15, which leaves the flag alone and costs no post.
    const int moved = std::clamp(position + delta, kSliderMinimum, kSliderMaximum);
    if (moved != position) changed_ = true;
    position = moved;
}

void ControlMirror::SetLamp(int lamp, LampSet set) {
    std::lock_guard lock(mutex_);
    LampSet& current = wanted_.lamps[static_cast<size_t>(lamp)];
    if (current != set) changed_ = true;
    current = set;
}

void ControlMirror::PostApply() {
    {
        std::lock_guard lock(mutex_);
        if (!changed_) return;
        changed_ = false;
    }
    // The apply clears the flag before it reads the mirror, so a change made
    // after that read posts again and none is left unshown.
    if (applyPosted_.exchange(true, std::memory_order_acq_rel)) return;
    view_.PostToGuiThread([this] { Apply(); });
}

void ControlMirror::Apply() {
    applyPosted_.store(false, std::memory_order_release);
    Controls wanted;
    {
        // Copies under the lock and draws after it, so view calls do not hold up a thread that is
        // changing the mirror.
        std::lock_guard lock(mutex_);
        wanted = wanted_;
    }
    for (int k = 0; k < kKnobCount; ++k) {
        const auto i = static_cast<size_t>(k);
        if (wanted.knobs[i] != shown_.knobs[i]) view_.SetSliderPos(kKnobSliders[k], wanted.knobs[i]);
    }
    for (int lamp = 0; lamp < kLampCount; ++lamp) {
        const auto i = static_cast<size_t>(lamp);
        // The lamp number is also its image number in the strip.
        if (wanted.lamps[i] != shown_.lamps[i]) view_.SetLampImage(lamp, wanted.lamps[i], lamp);
    }
    shown_ = wanted;
}

void ControlMirror::KnobsShown(int position) {
    std::lock_guard lock(mutex_);
    // Both copies take the value, so it leaves Apply no difference to draw again.
    wanted_.knobs.fill(position);
    shown_.knobs.fill(position);
}

void ControlMirror::LampsShown(LampSet set) {
    std::lock_guard lock(mutex_);
    wanted_.lamps.fill(set);
    shown_.lamps.fill(set);
}

void ControlMirror::KnobMovedByUser(int knob, int position) {
    std::lock_guard lock(mutex_);
    const auto i = static_cast<size_t>(knob);
    wanted_.knobs[i] = std::clamp(position, kSliderMinimum, kSliderMaximum);
    shown_.knobs[i] = wanted_.knobs[i];
}

}  // namespace zephalchk
