#include "platform/sim/recorded_bus.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace qzdev::platform::sim {

namespace {

// How long the player waits for the units to start reading before it
// plays to whoever listens.
constexpr auto kReaderPatience = std::chrono::seconds(2);
// Reports waiting at a device at most, well below what its buffer holds.
constexpr size_t kBacklog = 16;

struct TimedInput {
    double seconds;
    size_t order;  // device order, then line order, for equal times
    SimDeviceId device;
    std::vector<uint8_t> bytes;
};

// Owns the player thread: started with the bus, stopped and joined with it.
class RecordedBus final : public SimBus {
public:
    explicit RecordedBus(std::vector<RecordedDevice> devices) {
        for (auto& device : devices) {
            const SimDeviceId id = addDevice(device.model);
            ids_.push_back(id);
            for (auto& report : device.reports)
                inputs_.push_back({report.seconds, inputs_.size(), id, std::move(report.bytes)});
        }
        std::stable_sort(inputs_.begin(), inputs_.end(), [](const TimedInput& a, const TimedInput& b) {
            return a.seconds != b.seconds ? a.seconds < b.seconds : a.order < b.order;
        });
        if (!inputs_.empty()) player_ = std::thread([this] { Play(); });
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
            while (!stopping() && std::chrono::steady_clock::now() < patience &&
                   !waitForReader(id, std::chrono::milliseconds(50))) {
            }
        }
        const auto start = std::chrono::steady_clock::now();
        for (const TimedInput& input : inputs_) {
            const auto when = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                          std::chrono::duration<double>(input.seconds));
            {
                std::unique_lock lock(mutex_);
                if (changed_.wait_until(lock, when, [&] { return stop_; })) return;
            }
            waitForUndeliveredBelow(input.device, kBacklog, std::chrono::seconds(1));
            queueInput(input.device, input.bytes);
        }
    }

    bool stopping() {
        std::lock_guard lock(mutex_);
        return stop_;
    }

    std::vector<SimDeviceId> ids_;
    std::vector<TimedInput> inputs_;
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
