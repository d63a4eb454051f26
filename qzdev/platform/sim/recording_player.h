// The one player of recordings: it plays the timed lines of recorded devices
// (input reports, pulls, plugs) into a simulated bus, for QZDEV_SIMULATE, the
// tool's monitor and replay and the panel check's simulate mode alike, so a
// recording plays the same wherever it is played.
//
// Lines are played by time; equal times by file, then by line. The library
// sees them in that order whatever its threads do: before the player turns
// from the device it fed last to another device, or pulls or plugs one, it
// waits until the unit reading that device is done with every report sent
// (read, decoded and dispatched). So what was played before a pull reaches
// the callback before the removal, and the input of several devices comes
// out in time order. After a plug, the device's next report waits until a
// unit reads the device again, when one is expected to (a report sent before
// would be lost); other devices play on meanwhile.
//
// OS-neutral: it only calls the bus, std::thread and std::chrono.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/sim/recording.h"
#include "platform/sim/recording_timeline.h"
#include "platform/sim/sim_bus.h"

namespace qzdev::platform::sim {

// The devices of recording files, parallel vectors.
struct RecordedDevices {
    std::vector<RecordedDevice> recordings;
    std::vector<size_t> fileOf;    // the index into `files` of the file each came from
    std::vector<SimDeviceId> ids;  // their ids on the bus, once put on one
    std::vector<std::string> files;
};

// Reads every device of `file` and appends them and the file; false, with
// `error` filled and nothing appended, when it cannot be read.
bool AppendRecordingFile(const std::string& file, RecordedDevices& devices, RecordingError& error);
// Adds the devices not yet on a bus to `bus`, in order. A device whose
// recording starts with a plug is pulled before the library looks: it
// arrives at its first plug.
void PutOnBus(SimBus& bus, RecordedDevices& devices);

enum class PlayPace {
    Recorded,  // at the recorded times, counted from when the devices present at the start are read
    AsRead,    // as fast as the units read the reports, never faster
};

// The steps' hooks, all optional; each runs on the playing thread.
struct PlayHooks {
    // After a step was played on the bus; `id` is the device's bus id. As
    // fast as the units read, a device's reports that follow each other are
    // played in one go, and their hooks run after it, in order. The
    // tool handles the library's device events here after a pull or plug, so
    // that the arrival is handled before the next line is played.
    std::function<void(const PlayStep& step, SimDeviceId id)> afterStep;
    // Whether a unit is to read the device now, so that the player waits
    // for it. Unset: expected until the device was found read by nobody.
    std::function<bool(SimDeviceId id)> readerExpected;
};

class RecordingPlayer {
public:
    // `devices` are on `bus`; both must outlive the player.
    RecordingPlayer(SimBus& bus, const RecordedDevices& devices, PlayPace pace, PlayHooks hooks = {});
    ~RecordingPlayer();  // Stop()
    RecordingPlayer(const RecordingPlayer&) = delete;
    RecordingPlayer& operator=(const RecordingPlayer&) = delete;

    bool empty() const { return steps_.empty(); }

    // Plays every line on the calling thread and waits until the units are
    // done with what was sent. False when stopped early.
    bool Play();
    // Plays on a thread of the player's own (none when there is nothing to play).
    void Start();
    // Ends the playing and joins the player's thread. Any thread but the playing one.
    void Stop();
    // Waits until every line was played (or a stop); true when played. The
    // units may still be taking in the last reports then.
    bool WaitUntilPlayed(std::chrono::milliseconds timeout);

    // How long the player waits for a unit to read a device, at the start
    // (from when the library first looks at the bus) and after a plug,
    // before it plays on without it.
    static constexpr std::chrono::seconds kReaderPatience{2};
    // How long it waits for a unit to take in a report it was sent.
    static constexpr std::chrono::seconds kHandlingPatience{10};
    // Reports waiting at a device at most: what a handle holds but for a
    // few, which are left for other senders (a simulate mode's virtual
    // panel). Once there are this many, the player waits until the unit has
    // read all but kRefillBelow of them: it is woken once per batch, not
    // once per report, and early enough that the unit still has reports to
    // read while the player wakes.
    static constexpr size_t kBacklog = kSimInputBufferReports - 8;
    static constexpr size_t kRefillBelow = kSimInputBufferReports / 2;

private:
    struct DeviceTurn;
    void WaitForFirstReaders(std::vector<DeviceTurn>& turns);
    // Plays steps_[first] and, for a report, those that may go with it;
    // returns how many steps were played.
    size_t PlayStepsOnBus(size_t first, DeviceTurn& turn);
    bool ReaderExpected(size_t device, const DeviceTurn& turn) const;
    // Waits in slices until `done` (one bus wait of at most the slice) says
    // so, the deadline passes or the player is stopped; true when done.
    bool WaitOnBus(const std::function<bool(std::chrono::milliseconds)>& done,
                   std::chrono::steady_clock::time_point deadline);
    bool WaitUntil(std::chrono::steady_clock::time_point when);  // true when stopped
    bool Stopping();
    void Played();

    SimBus& bus_;
    const RecordedDevices& devices_;
    PlayPace pace_;
    PlayHooks hooks_;
    std::vector<PlayStep> steps_;                  // point into devices_.recordings
    std::vector<std::span<const uint8_t>> batch_;  // the reports of one call of the bus
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stop_ = false;    // guarded by mutex_
    bool played_ = false;  // guarded by mutex_
    std::thread thread_;
};

}  // namespace qzdev::platform::sim
