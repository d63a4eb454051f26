// Plays the timed lines of recorded devices - their input reports, pulls
// and plugs - as the devices' own doing, at the recorded times, on a thread
// of its own.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/sim/recording_timeline.h"
#include "platform/sim/sim_bus.h"

namespace zephalchk {

class SimulatedPanels;

class RecordingPlayer {
public:
    // `steps` name devices by their index into `devices`.
    RecordingPlayer(SimulatedPanels& panels, std::vector<qzdev::platform::sim::SimDeviceId> devices,
                    std::vector<qzdev::platform::sim::PlayStep> steps);
    ~RecordingPlayer();  // Stop()
    RecordingPlayer(const RecordingPlayer&) = delete;
    RecordingPlayer& operator=(const RecordingPlayer&) = delete;

    // Starts playing. The recorded times count from the moment every
    // present device is read (its unit has started), or from a short
    // patience later, so the first reports are not sent to nobody.
    void Start();
    // Ends playing and joins the thread. Any thread but the player's.
    void Stop();
    // Waits until every line was played (or Stop); true when played.
    bool WaitUntilPlayed(std::chrono::milliseconds timeout);

private:
    void Play();  // runs on the player thread
    // Waits for `when` or a stop; true when stopped.
    bool WaitUntil(std::chrono::steady_clock::time_point when);
    bool WaitForReader(qzdev::platform::sim::SimDeviceId id, std::chrono::steady_clock::time_point until);

    SimulatedPanels& panels_;
    std::vector<qzdev::platform::sim::SimDeviceId> devices_;
    std::vector<qzdev::platform::sim::PlayStep> steps_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stop_ = false;    // guarded by mutex_
    bool played_ = false;  // guarded by mutex_
    std::thread thread_;
};

}  // namespace zephalchk
