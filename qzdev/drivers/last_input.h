// The last decoded state of a unit, under its own lock: the read thread
// replaces it with every report (and the open-time read seeds it), any
// thread may look at it. The lock is held only while the value is copied.
#pragma once

#include <mutex>

namespace qzdev::drivers {

template <class State>
class LastInput {
public:
    void Set(const State& state) {
        std::lock_guard lock(mutex_);
        state_ = state;
    }
    State Get() const {
        std::lock_guard lock(mutex_);
        return state_;
    }

private:
    mutable std::mutex mutex_;
    State state_{};
};

}  // namespace qzdev::drivers
