#include "platform/sim/recorded_bus.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/sim/recording_timeline.h"

namespace qzdev::platform::sim {

namespace {

// How long the player waits for the units to start reading before it
// plays to whoever listens.
constexpr auto kReaderPatience = std::chrono::seconds(2);
// Reports waiting at a device at most, well below what its buffer holds.
constexpr size_t kBacklog = 16;

// Owns the player thread: started with the bus, stopped and joined with it.
class RecordedBus final : public SimBus {
public:
    explicit RecordedBus(std::vector<RecordedDevice> devices) : devices_(std::move(devices)) {
        for (const RecordedDevice& device : devices_) {
            const SimDeviceId id = addDevice(device.model);
            // Pulled before the library looks: it arrives at its first plug.
            if (!device.presentAtStart()) unplug(id);
            ids_.push_back(id);
        }
        steps_ = PlayOrder(devices_, {});
        if (!steps_.empty()) player_ = std::thread([this] { Play(); });
    }

    ~RecordedBus() override {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        if (player_.joinable()) player_.join();
    }

private:
    // Runs on the player thread.
    void Play() {
        const auto patience = std::chrono::steady_clock::now() + kReaderPatience;
        for (SimDeviceId id : ids_) {
            while (present(id) && !stopping() && std::chrono::steady_clock::now() < patience &&
                   !waitForReader(id, std::chrono::milliseconds(50))) {
            }
        }
        const auto start = std::chrono::steady_clock::now();
        for (const PlayStep& step : steps_) {
            const auto when = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                          std::chrono::duration<double>(step.seconds));
            {
                std::unique_lock lock(mutex_);
                if (changed_.wait_until(lock, when, [&] { return stop_; })) return;
            }
            const SimDeviceId id = ids_[step.device];
            switch (step.kind) {
            case PlayStep::Kind::Report:
                waitForUndeliveredBelow(id, kBacklog, std::chrono::seconds(1));
                queueInput(id, *step.bytes);
                break;
            case PlayStep::Kind::Unplug:
                unplug(id);
                break;
            case PlayStep::Kind::Plug:
                plug(id);
                // The library restarts (or makes) the unit on its own loop:
                // give it a moment to read before the next report.
                waitForReader(id, kReaderPatience);
                break;
            }
        }
    }

    bool stopping() {
        std::lock_guard lock(mutex_);
        return stop_;
    }

    std::vector<RecordedDevice> devices_;
    std::vector<SimDeviceId> ids_;
    std::vector<PlayStep> steps_;  // point into devices_
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stop_ = false;
    std::thread player_;
};

}  // namespace

std::vector<std::string> SplitFileList(const std::string& list) {
    std::vector<std::string> files;
    size_t from = 0;
    while (from <= list.size()) {
        const size_t to = std::min(list.find(':', from), list.size());
        if (to > from) files.push_back(list.substr(from, to - from));
        from = to + 1;
    }
    return files;
}

std::shared_ptr<SimBus> MakeRecordedBus(const std::vector<std::string>& files, RecordingError& error) {
    std::vector<RecordedDevice> all;
    for (const std::string& file : files) {
        std::vector<RecordedDevice> devices;
        if (!ReadRecordingFile(file, devices, error)) return nullptr;
        for (auto& device : devices) all.push_back(std::move(device));
    }
    return std::make_shared<RecordedBus>(std::move(all));
}

}  // namespace qzdev::platform::sim
