#include "platform/sim/recording_player.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace qzdev::platform::sim {

namespace {
using Clock = std::chrono::steady_clock;
// Slices of a bus wait, so that a stop is seen soon.
constexpr auto kSlice = std::chrono::milliseconds(50);
}  // namespace

bool AppendRecordingFile(const std::string& file, RecordedDevices& devices, RecordingError& error) {
    std::vector<RecordedDevice> read;
    if (!ReadRecordingFile(file, read, error)) return false;
    for (RecordedDevice& device : read) {
        devices.recordings.push_back(std::move(device));
        devices.fileOf.push_back(devices.files.size());
    }
    devices.files.push_back(file);
    return true;
}

void PutOnBus(SimBus& bus, RecordedDevices& devices) {
    for (size_t d = devices.ids.size(); d < devices.recordings.size(); ++d) {
        const RecordedDevice& device = devices.recordings[d];
        const SimDeviceId id = bus.addDevice(device.model);
        if (!device.presentAtStart()) bus.unplug(id);
        devices.ids.push_back(id);
    }
}

// What the player remembers of one device while playing.
struct RecordingPlayer::DeviceTurn {
    bool readBeforePull = false;  // a unit read the device when it was last pulled
    bool plugged = false;         // plugged in since its last report
    bool readByNobody = false;    // a unit was waited for in vain
    // Reports that may be sent before the backlog is looked at again: the
    // unit only ever shrinks it meanwhile.
    size_t credit = 0;
    // The backlog as the bus last told it, so that no call of its own is
    // needed for it; unknown at the start and after a pull or plug.
    std::optional<size_t> backlog;
};

RecordingPlayer::RecordingPlayer(SimBus& bus, const RecordedDevices& devices, PlayPace pace, PlayHooks hooks)
    : bus_(bus),
      devices_(devices),
      pace_(pace),
      hooks_(std::move(hooks)),
      steps_(PlayOrder(devices.recordings, devices.fileOf)) {}

RecordingPlayer::~RecordingPlayer() { Stop(); }

void RecordingPlayer::Start() {
    if (thread_.joinable()) return;
    if (steps_.empty()) {
        Played();
        return;
    }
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

bool RecordingPlayer::Stopping() {
    std::lock_guard lock(mutex_);
    return stop_;
}

void RecordingPlayer::Played() {
    {
        std::lock_guard lock(mutex_);
        played_ = true;
    }
    changed_.notify_all();
}

bool RecordingPlayer::WaitUntil(Clock::time_point when) {
    std::unique_lock lock(mutex_);
    return changed_.wait_until(lock, when, [&] { return stop_; });
}

bool RecordingPlayer::WaitOnBus(const std::function<bool(std::chrono::milliseconds)>& done,
                                Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (done(std::clamp(left, std::chrono::milliseconds(0), std::chrono::milliseconds(kSlice)))) return true;
        if (left <= kSlice || Stopping()) return false;
    }
}

bool RecordingPlayer::ReaderExpected(size_t device, const DeviceTurn& turn) const {
    if (hooks_.readerExpected) return hooks_.readerExpected(devices_.ids[device]);
    return turn.readBeforePull || !turn.readByNobody;
}

void RecordingPlayer::WaitForFirstReaders(std::vector<DeviceTurn>& turns) {
    // The library may not be initialised yet (the bus is made first): the
    // patience counts from when it looks at the bus.
    constexpr auto kUntilStopped = std::chrono::hours(24 * 365);
    if (!WaitOnBus([&](auto slice) { return bus_.waitUntilLookedAt(slice); }, Clock::now() + kUntilStopped)) return;
    const auto giveUp = Clock::now() + kReaderPatience;
    for (size_t d = 0; d < devices_.ids.size(); ++d) {
        const SimDeviceId id = devices_.ids[d];
        if (!bus_.present(id) || !ReaderExpected(d, turns[d])) continue;
        if (!WaitOnBus([&](auto slice) { return bus_.waitForReader(id, slice); }, giveUp)) turns[d].readByNobody = true;
    }
    // A program registers its input callback after QZDEV_Init, whose units
    // read at once: the first reports wait for it, but not for ever, since a
    // program may want only the pulls and plugs.
    WaitOnBus([&](auto slice) { return bus_.waitUntilInputWanted(slice); }, Clock::now() + kReaderPatience);
}

size_t RecordingPlayer::PlayStepsOnBus(size_t first, DeviceTurn& turn) {
    const PlayStep& step = steps_[first];
    const SimDeviceId id = devices_.ids[step.device];
    switch (step.kind) {
    case PlayStep::Kind::Report: {
        if (turn.plugged && ReaderExpected(step.device, turn) &&
            !WaitOnBus([&](auto slice) { return bus_.waitForReader(id, slice); }, Clock::now() + kReaderPatience))
            turn.readByNobody = true;
        turn.plugged = false;
        if (turn.credit == 0) {
            size_t backlog = turn.backlog ? *turn.backlog : bus_.undeliveredInput(id);
            if (backlog >= kBacklog)
                WaitOnBus([&](auto slice) { return bus_.waitForUndeliveredBelow(id, kRefillBelow, slice, &backlog); },
                          Clock::now() + kHandlingPatience);
            // After a wait in vain, one report at a time.
            turn.credit = backlog < kBacklog ? kBacklog - backlog : 1;
        }
        // As fast as the unit reads, the device's reports that follow go
        // along, as many as its backlog has room for, in one call of the
        // bus; at the recorded times each report waits for its own.
        batch_.clear();
        for (size_t next = first; next < steps_.size() && batch_.size() < turn.credit; ++next) {
            const PlayStep& report = steps_[next];
            if (report.kind != PlayStep::Kind::Report || report.device != step.device) break;
            batch_.emplace_back(*report.bytes);
            if (pace_ == PlayPace::Recorded) break;
        }
        turn.credit -= batch_.size();
        size_t backlog = 0;
        if (bus_.queueInputs(id, batch_, &backlog)) turn.backlog = backlog;
        else turn.backlog.reset();
        return batch_.size();
    }
    case PlayStep::Kind::Unplug:
        turn.credit = 0;
        turn.backlog.reset();
        turn.readBeforePull = bus_.waitForReader(id, std::chrono::milliseconds(0));
        bus_.unplug(id);
        return 1;
    case PlayStep::Kind::Plug:
        turn.credit = 0;
        turn.backlog.reset();
        bus_.plug(id);
        turn.plugged = true;
        return 1;
    }
    return 1;
}

bool RecordingPlayer::Play() {
    std::vector<DeviceTurn> turns(devices_.ids.size());
    WaitForFirstReaders(turns);
    const auto start = Clock::now();
    // The device whose reports may still be on their way to its unit.
    constexpr size_t kNone = SIZE_MAX;
    size_t fed = kNone;
    auto waitUntilFedHandled = [&] {
        if (fed == kNone) return;
        const SimDeviceId id = devices_.ids[fed];
        WaitOnBus([&](auto slice) { return bus_.waitUntilHandled(id, slice); }, Clock::now() + kHandlingPatience);
        fed = kNone;
    };
    for (size_t next = 0; next < steps_.size();) {
        const PlayStep& step = steps_[next];
        if (Stopping()) return false;
        if (pace_ == PlayPace::Recorded &&
            WaitUntil(start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(step.seconds))))
            return false;
        if (fed != kNone && (fed != step.device || step.kind != PlayStep::Kind::Report)) waitUntilFedHandled();
        const size_t played = PlayStepsOnBus(next, turns[step.device]);
        if (step.kind == PlayStep::Kind::Report) fed = step.device;
        if (hooks_.afterStep)
            for (size_t i = next; i < next + played; ++i) hooks_.afterStep(steps_[i], devices_.ids[steps_[i].device]);
        next += played;
    }
    Played();
    waitUntilFedHandled();
    return !Stopping();
}

}  // namespace qzdev::platform::sim
