#include "recording_player.h"

#include "simulated_panels.h"

namespace zephalchk {

namespace {

using qzdev::platform::sim::PlayStep;
using qzdev::platform::sim::SimDeviceId;
using Clock = std::chrono::steady_clock;

// How long a device's reader is waited for, at the start and after a plug.
constexpr auto kReaderPatience = std::chrono::seconds(2);
// Reports waiting at a device at most, well below what its buffer holds.
constexpr size_t kBacklog = 16;
constexpr auto kBacklogPatience = std::chrono::seconds(1);
// Slices of a wait that the bus cannot interrupt, so a stop is seen soon.
constexpr auto kSlice = std::chrono::milliseconds(50);

}  // namespace

RecordingPlayer::RecordingPlayer(SimulatedPanels& panels, std::vector<SimDeviceId> devices,
                                 std::vector<PlayStep> steps)
    : panels_(panels), devices_(std::move(devices)), steps_(std::move(steps)) {}

RecordingPlayer::~RecordingPlayer() { Stop(); }

void RecordingPlayer::Start() {
    if (thread_.joinable()) return;
    thread_ = std::thread([this] { Play(); });
}

void RecordingPlayer::Stop() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

bool RecordingPlayer::WaitUntilPlayed(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return played_ || stop_; }) && played_;
}

bool RecordingPlayer::WaitUntil(Clock::time_point when) {
    std::unique_lock lock(mutex_);
    return changed_.wait_until(lock, when, [&] { return stop_; });
}

bool RecordingPlayer::WaitForReader(SimDeviceId id, Clock::time_point until) {
    qzdev::platform::sim::SimBus& bus = panels_.bus();
    while (bus.present(id) && Clock::now() < until) {
        if (bus.waitForReader(id, kSlice)) return true;
        if (WaitUntil(Clock::now())) return false;  // stopped
    }
    return false;
}

void RecordingPlayer::Play() {
    qzdev::platform::sim::SimBus& bus = panels_.bus();
    const auto patience = Clock::now() + kReaderPatience;
    for (const SimDeviceId id : devices_) WaitForReader(id, patience);

    const auto start = Clock::now();
    std::vector<bool> plugged(devices_.size(), false);
    for (const PlayStep& step : steps_) {
        const auto when = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(step.seconds));
        if (WaitUntil(when)) return;
        const SimDeviceId id = devices_[step.device];
        switch (step.kind) {
        case PlayStep::Kind::Report:
            // Right after a plug the library restarts (or makes) the unit
            // on its own loop: a report sent before it reads would be lost.
            if (plugged[step.device]) WaitForReader(id, Clock::now() + kReaderPatience);
            plugged[step.device] = false;
            bus.waitForUndeliveredBelow(id, kBacklog, kBacklogPatience);
            panels_.SendReport(id, *step.bytes);
            break;
        case PlayStep::Kind::Unplug:
            // What was played before the pull is read before the device goes.
            bus.waitForUndeliveredBelow(id, 1, kBacklogPatience);
            panels_.Unplug(id);
            break;
        case PlayStep::Kind::Plug:
            panels_.Plug(id);
            plugged[step.device] = true;
            break;
        }
    }
    {
        std::lock_guard lock(mutex_);
        played_ = true;
    }
    changed_.notify_all();
}

}  // namespace zephalchk
