// The library on the system's own backend, driven one command at a time.
// Built for Linux and for Windows alike, so that the VM test runs the very
// same session against the kernel's HID stack once through hidraw and once
// through wine's HID stack (tests/vm/wine/), and compares what each saw.
//
// Each line of standard input is one command; the answer is lines of
// "@key=value" and a closing "@end" (the library's trace lines, with
// QZDEV_DEBUG set, come between them). Device events are delivered on this, the
// controlling, thread while it waits for the next command (Windows: its
// messages dispatched, which the notification window needs to get its
// WM_DEVICECHANGE), so nothing is lost between commands.
//
//   await COUNT MS       QZDEV_Init until COUNT units are present (between
//                        two, it waits for arrivals), up to MS; then QZDEV_Close
//   init                 QZDEV_Init; the units placed
//   info TYPE INDEX      result, path, serial, version of QZDEV_GetDeviceInfo
//   inputs INDEX         the autopilot panel's stored input (QZDEV_ZephalGetInputs)
//   records TYPE INDEX COUNT MS   the unit's decoded records, once COUNT are in or MS passed
//   outputs INDEX        every output call of the autopilot panel, with its result
//   setleds INDEX        QZDEV_ZephalSetLEDs with the test's mask
//   changes COUNT MS     the device changes, once COUNT are in or MS passed
//   version HEX PATH     the next init reports that version for the path
//   close                QZDEV_Close (and forgets the versions)
//   quit
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "library_log.h"
#include "platform/hid_bus.h"
#include "platform/program_loop.h"
#include "platform/wake_event.h"
#include "product_table.h"
#include "qzdev.h"
#include "version_override_bus.h"
#include "zephal_calls.h"

using namespace qzdev;
using namespace qzdev::vmtest;
using std::chrono::milliseconds;

namespace {

// Lines of standard input, read on a thread of their own so that the
// controlling thread can deliver device events while none has come.
class CommandReader {
public:
    CommandReader() : thread_([this] { read(); }) {}
    ~CommandReader() { thread_.join(); }  // standard input ends after "quit"
    CommandReader(const CommandReader&) = delete;
    CommandReader& operator=(const CommandReader&) = delete;

    // The next line; false once standard input has ended.
    bool next(std::string& line) {
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (!lines_.empty()) {
                    line = std::move(lines_.front());
                    lines_.pop_front();
                    return true;
                }
                if (ended_) return false;
                arrived_.reset();
            }
            if (platform::WaitDeliveringEvents(arrived_, std::nullopt) == platform::WaitEnd::Failed) return false;
        }
    }

private:
    void read() {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::lock_guard lock(mutex_);
            lines_.push_back(line);
            arrived_.signal();
        }
        std::lock_guard lock(mutex_);
        ended_ = true;
        arrived_.signal();
    }

    std::mutex mutex_;
    std::deque<std::string> lines_;
    bool ended_ = false;
    platform::WakeEvent arrived_;
    std::thread thread_;
};

void Answer(const std::string& key, const std::string& value) {
    std::printf("@%s=%s\n", key.c_str(), value.c_str());
}

// The units placed (right after QZDEV_Init: those present), as
// "TYPE INDEX PATH".
std::vector<std::string> PlacedUnits() {
    std::vector<std::string> units;
    for (const ProductRow& row : kProductTable)
        for (int index = 0; index < row.slots; ++index) {
            DeviceInfo info{};
            info.size = QZDEV_DEVICE_INFO_SIZE;
            if (QZDEV_GetDeviceInfo(row.typeCode, index, &info) == QZDEV_OK)
                units.push_back(std::to_string(row.typeCode) + " " + std::to_string(index) + " " + info.devicePath);
        }
    return units;
}

class Session {
public:
    void run(const std::string& line) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "await") {
            size_t count = 0;
            int ms = 0;
            words >> count >> ms;
            await(count, milliseconds(ms));
        } else if (command == "init") {
            init();
            for (const std::string& unit : PlacedUnits()) Answer("unit", unit);
        } else if (command == "info") {
            int type = 0, index = 0;
            words >> type >> index;
            DeviceInfo info{};
            info.size = QZDEV_DEVICE_INFO_SIZE;
            Answer("result", std::to_string(QZDEV_GetDeviceInfo(type, index, &info)));
            Answer("path", info.devicePath);
            Answer("serial", info.serialNumber);
            Answer("version", std::to_string(info.versionNumber));
        } else if (command == "inputs") {
            int index = 0;
            words >> index;
            Answer("inputs", ReadZephalInputs(index));
        } else if (command == "records") {
            int type = 0, index = 0, ms = 0;
            size_t count = 0;
            words >> type >> index >> count >> ms;
            WaitForRecords(type, index, count, milliseconds(ms));
            for (const std::string& record : RecordsOf(type, index)) Answer("record", record);
        } else if (command == "outputs") {
            int index = 0;
            words >> index;
            for (const OutputCall& call : DriveZephalOutputs(index))
                Answer("call", call.name + " " + std::to_string(call.result));
        } else if (command == "setleds") {
            int index = 0;
            words >> index;
            Answer("result", std::to_string(QZDEV_ZephalSetLEDs(index, kZephalLedMask)));
        } else if (command == "changes") {
            size_t count = 0;
            int ms = 0;
            words >> count >> ms;
            WaitForChanges(count, milliseconds(ms));
            for (const DeviceChange& c : TakeChanges())
                Answer("change", std::to_string(c.type) + "," + std::to_string(c.index) + "," +
                                     std::to_string(c.event));
        } else if (command == "version") {
            unsigned version = 0;
            std::string path;
            words >> std::hex >> version >> std::ws;
            std::getline(words, path);
            versions_[path] = static_cast<uint16_t>(version);
        } else if (command == "close") {
            QZDEV_Close();
            versions_.clear();
        } else {
            Answer("error", "unknown command " + command);
        }
    }

private:
    void init() {
        platform::UseBus(versions_.empty()
                             ? nullptr
                             : std::make_shared<VersionOverrideBus>(platform::MakeSystemBus(), versions_));
        ClearLog();
        QZDEV_Init(platform::ProgramInstance());
        InstallCallbacks();
    }

    // Each QZDEV_Init enumerates the devices the system shows; those it
    // shows later arrive as events. A device shown before it could be
    // opened arrives no more: when no arrival comes for a while, the next
    // round enumerates again.
    void await(size_t count, milliseconds patience) {
        constexpr milliseconds kQuiet{10000};
        const auto start = std::chrono::steady_clock::now();
        const auto deadline = start + patience;
        for (int round = 1;; ++round) {
            init();
            size_t placed = PlacedUnits().size();
            while (placed < count) {
                const auto left =
                    std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
                if (left.count() <= 0 || !WaitForChanges(1, std::min(left, kQuiet))) break;
                TakeChanges();
                placed = PlacedUnits().size();
            }
            QZDEV_Close();
            const auto spent = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
            // A progress line, not an answer: the test shows it as it comes.
            std::printf("await: round %d: %zu units after %lld ms\n", round, placed,
                        static_cast<long long>(spent.count()));
            std::fflush(stdout);
            if (placed >= count || std::chrono::steady_clock::now() >= deadline) {
                if (placed < count) {
                    init();
                    for (const std::string& unit : PlacedUnits()) std::printf("await: placed %s\n", unit.c_str());
                    QZDEV_Close();
                }
                Answer("units", std::to_string(placed));
                Answer("rounds", std::to_string(round));
                return;
            }
        }
    }

    std::map<std::string, uint16_t> versions_;
};

}  // namespace

int main() {
    Session session;
    {
        CommandReader reader;
        std::string line;
        while (reader.next(line) && line != "quit") {
            session.run(line);
            std::printf("@end\n");
            std::fflush(stdout);
        }
        QZDEV_Close();
        std::printf("@end\n");
        std::fflush(stdout);
    }
    return 0;
}
