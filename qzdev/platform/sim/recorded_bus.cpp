/*
 * Builds a simulated bus from a list of recording files and plays them on it. The list is split
 * into entries, each usable file adds its devices, and the finished set moves into the bus, which
 * puts the devices on itself and starts the player. Entries that fail are reported and passed
 * over, so a bus is returned even when no entry could be used.
 */
#include "platform/sim/recorded_bus.h"

#include <algorithm>
#include <cctype>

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
    // Stopped in the body, while the devices and the bus that the player refers to are still
    // whole.
    ~RecordedBus() override { player_.Stop(); }

    const RecordedDevices& devices() const { return devices_; }

private:
    RecordedDevices devices_;
    // Must stay declared after devices_, which it is built from: members are constructed in this
    // order and destroyed in reverse.
    RecordingPlayer player_{*this, devices_, PlayPace::Recorded};
};

}  // namespace

const RecordedDevices* RecordedDevicesOf(const HidBus& bus) {
    const auto* recorded = dynamic_cast<const RecordedBus*>(&bus);
    return recorded ? &recorded->devices() : nullptr;
}

namespace {
// A ':' that ends a drive letter ("C:\\", "c:/") and does not separate.
bool EndsDriveLetter(const std::string& list, size_t colon, size_t entryStart) {
    // In "C:\\a.rec:D:\\b.rec" the first and third colons each stand one place after the start of
    // their entry and before a backslash, so they stay; the second separates.
    return colon == entryStart + 1 && std::isalpha(static_cast<unsigned char>(list[entryStart])) &&
           colon + 1 < list.size() && (list[colon + 1] == '\\' || list[colon + 1] == '/');
}
}  // namespace

std::vector<std::string> SplitFileList(const std::string& list) {
    std::vector<std::string> files;
    size_t from = 0;
    for (;;) {
        size_t to = from;
        while (to < list.size() && list[to] != ';' && (list[to] != ':' || EndsDriveLetter(list, to, from))) ++to;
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
        if (!AppendRecordingFile(files[place], devices, error)) problems.push_back(entry + ", " + error.message());
    }
    return std::make_shared<RecordedBus>(std::move(devices));
}

}  // namespace qzdev::platform::sim
