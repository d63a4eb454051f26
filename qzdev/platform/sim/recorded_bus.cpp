#include "platform/sim/recorded_bus.h"

#include <algorithm>

#include "platform/sim/recording_player.h"

namespace qzdev::platform::sim {

namespace {

// Owns the player, which plays from the start and is stopped and joined
// with the bus.
class RecordedBus final : public SimBus {
public:
    explicit RecordedBus(RecordedDevices devices) : devices_(std::move(devices)) {
        PutOnBus(*this, devices_);
        player_.Start();
    }
    ~RecordedBus() override { player_.Stop(); }

    const RecordedDevices& devices() const { return devices_; }

private:
    RecordedDevices devices_;
    RecordingPlayer player_{*this, devices_, PlayPace::Recorded};
};

}  // namespace

const RecordedDevices* RecordedDevicesOf(const HidBus& bus) {
    const auto* recorded = dynamic_cast<const RecordedBus*>(&bus);
    return recorded ? &recorded->devices() : nullptr;
}

std::vector<std::string> SplitFileList(const std::string& list) {
    std::vector<std::string> files;
    size_t from = 0;
    for (;;) {
        const size_t to = std::min(list.find(':', from), list.size());
        files.push_back(list.substr(from, to - from));
        if (to == list.size()) return files;
        from = to + 1;
    }
}

std::shared_ptr<SimBus> MakeRecordedBus(const std::string& list, std::vector<std::string>& problems) {
    const std::vector<std::string> files = SplitFileList(list);
    RecordedDevices devices;
    for (size_t place = 0; place < files.size(); ++place) {
        const std::string entry = "entry " + std::to_string(place + 1) + " of " + std::to_string(files.size());
        if (files[place].empty()) {
            problems.push_back(entry + " is empty");
            continue;
        }
        RecordingError error;
        if (!AppendRecordingFile(files[place], devices, error))
            problems.push_back(entry + ", " + error.message());
    }
    return std::make_shared<RecordedBus>(std::move(devices));
}

}  // namespace qzdev::platform::sim
