// The Windows build's library against the kernel's HID stack, through
// wine's HID stack, compared with the Linux build through hidraw. Runs as
// root inside the test VM (tests/vm/wine/), in the host's root file system:
// every device of every model recording becomes a uhid device, and the same
// session runs twice with the same library client (library_client.cpp):
// built for Linux, and built for Windows under wine. Each device's
// observations (type, index, serial, version, decoded input, feature GETs
// asked, reports received byte for byte, removal, return, later firmware)
// must be the same in both runs, except where wine is known to differ from
// Windows (WineDifference below). A few facts are also checked against the
// test's own bytes, so that two runs wrong alike do not pass.
//
// Prints PASS/FAIL lines and "vm_kernel_hid_windows: N passed, N failed";
// exits 0 only when nothing failed.
//
//   qzdev_vm_wine_test MODEL_DIR LINUX_CLIENT WINE WINDOWS_CLIENT
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "checks.h"
#include "client_process.h"
#include "hidraw_nodes.h"
#include "qzdev.h"
#include "sim_reference.h"
#include "test_devices.h"
#include "zephal_calls.h"

using namespace qzdev::vmtest;
using std::chrono::milliseconds;

namespace {

// Wine's first start in the emulated machine takes up to a minute before
// the client runs; a device plugged in appears there 2 to 3 s after it is made.
constexpr milliseconds kInitPatience{150000};
constexpr milliseconds kWait{20000};
constexpr milliseconds kAnswerMargin{30000};
constexpr milliseconds kNodeWait{15000};

// The HID device interface class, the last part of every HID path on Windows.
constexpr const char* kHidInterfaceSuffix = "#{4D1E55B2-F16F-11CF-88CB-001111000030}";

const auto g_start = std::chrono::steady_clock::now();

std::string Elapsed() {
    return std::to_string(
               std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - g_start).count()) +
           " s";
}

enum class System { Linux, Windows };

const char* NameOf(System system) { return system == System::Linux ? "linux" : "windows"; }

// What one run saw of one device, fact by fact, in the order of the session.
using Facts = std::vector<std::pair<std::string, std::string>>;

std::string Joined(const std::vector<std::string>& values) {
    std::string text;
    for (const std::string& v : values) text += (text.empty() ? "" : " | ") + v;
    return "[" + text + "]";
}

std::string Describe(const std::vector<UhidReceived>& reports) {
    std::vector<std::string> texts;
    for (const UhidReceived& r : reports)
        texts.push_back((r.kind == UhidReceived::Kind::Feature ? "feature " : "output ") + Hex(r.bytes));
    return Joined(texts);
}

std::string Label(const TestDevice& d) { return d.label + " (type " + std::to_string(d.type()) + ")"; }

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }
bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A Windows HID path without its instance part: everything up to the last
// '&' of the instance field, which names the device's instance number.
std::string WithoutInstance(const std::string& path) {
    const size_t suffix = path.rfind('#');
    const size_t amp = suffix == std::string::npos ? std::string::npos : path.rfind('&', suffix);
    return amp == std::string::npos ? path : path.substr(0, amp) + path.substr(suffix);
}

class Run {
public:
    Run(System system, Checks& checks, HidrawNodeWatch& watch, std::vector<TestDevice>& devices,
        const std::vector<Observation>& ref)
        : system_(system), c_(checks), watch_(watch), devices_(devices), ref_(ref), facts_(devices.size()),
          index_(devices.size()), path_(devices.size()) {}

    const std::vector<Facts>& facts() const { return facts_; }

    // Wine's HID bus, started with the devices present, has now and then
    // not shown one of them (two of the same vendor and product: mostly the
    // second), for as long as it ran; plugged in while it runs, each
    // appears. So every device is pulled before wine starts and plugged in
    // again one at a time (init). False when that could not be done.
    bool unplugAll() {
        for (size_t i = 0; i < devices_.size(); ++i) {
            if (!createAndWait(*devices_[i].uhid, Label(devices_[i]) + " pulled before wine starts", false))
                return false;
            unplugged_.push_back(i);
        }
        return true;
    }

    // False when the run could not go on (the client did not answer).
    bool session(ClientProcess& client) {
        client_ = &client;
        for (size_t i = 0; i < devices_.size(); ++i) index_[i] = devices_[i].index;
        const bool done = discovery() && inputs() && outputs();
        c_.note(tag("discovery and reports done at " + Elapsed()));
        return done && removalAndReturn() && laterFirmware();
    }

private:
    std::string tag(const std::string& text) const { return std::string(NameOf(system_)) + ": " + text; }

    bool ask(const std::string& command, ClientAnswer& answer, milliseconds wait = milliseconds(0)) {
        std::string error;
        if (client_->ask(command, answer, wait + kAnswerMargin, error)) return true;
        c_.check(false, tag("the client answers"), error);
        return false;
    }

    void fact(size_t i, const std::string& key, const std::string& value) { facts_[i].emplace_back(key, value); }

    // Waits until the system shows every device, then clears the devices'
    // logs and initialises once, so that each device sees the opens of one
    // QZDEV_Init.
    bool init(milliseconds patience) {
        ClientAnswer a;
        // Devices pulled before wine started: plugged in one at a time, each
        // once the system shows those before it.
        for (size_t n = 0; n < unplugged_.size(); ++n) {
            TestDevice& d = devices_[unplugged_[n]];
            if (!createAndWait(*d.uhid, Label(d) + " plugged in", true)) return false;
            // The first command waits for wine's start of the client as well.
            if (!ask("await " + std::to_string(n + 1) + " " + std::to_string(kWait.count()), a,
                     kWait + (n == 0 ? kInitPatience : milliseconds(0))))
                return false;
        }
        unplugged_.clear();
        if (!ask("await " + std::to_string(devices_.size()) + " " + std::to_string(patience.count()), a,
                 patience + kInitPatience))
            return false;
        c_.note(tag(ValueOf(a, "units") + " devices shown after " + ValueOf(a, "rounds") + " enumerations, at " +
                    Elapsed()));
        for (TestDevice& d : devices_) d.uhid->clearLog();
        if (!ask("init", a)) return false;
        const std::vector<std::string> units = ValuesOf(a, "unit");
        std::string listing;
        for (const std::string& unit : units) listing += "\n    " + unit;
        c_.check(units.size() == devices_.size(),
                 tag("the library finds every device (" + std::to_string(devices_.size()) + ")"),
                 "found " + std::to_string(units.size()) + ":" + listing);
        // The devices found are compared one by one all the same.
        return !units.empty();
    }

    bool info(size_t i, int index, ClientAnswer& a) {
        return ask("info " + std::to_string(devices_[i].type()) + " " + std::to_string(index), a);
    }

    bool discovery() {
        if (!init(kInitPatience)) return false;
        for (size_t i = 0; i < devices_.size(); ++i) {
            const TestDevice& d = devices_[i];
            ClientAnswer a;
            if (!info(i, d.index, a)) return false;
            fact(i, "found at its type and index", ValueOf(a, "result"));
            fact(i, "serial", ValueOf(a, "serial"));
            fact(i, "version", ValueOf(a, "version"));
            path_[i] = ValueOf(a, "path");
            checkPath(d, path_[i]);
            if (d.type() == QZDEV_ZEPHAL_TYPE) {
                if (!ask("inputs " + std::to_string(d.index), a)) return false;
                fact(i, "state at open, by a feature GET", ValueOf(a, "inputs"));
            }
        }
        return true;
    }

    void checkPath(const TestDevice& d, const std::string& path) {
        if (system_ == System::Linux) {
            c_.check(path == d.expectedPath(), tag(Label(d) + ": path from bus, IDs, HID_PHYS and HID_UNIQ"),
                     "got " + path + ", expected " + d.expectedPath());
            return;
        }
        char start[48];
        std::snprintf(start, sizeof start, "\\\\?\\HID#VID_%04X&PID_%04X", d.uhid->params().vendor,
                      d.uhid->params().product);
        c_.check(StartsWith(path, start) && EndsWith(path, kHidInterfaceSuffix),
                 tag(Label(d) + ": a HID interface path of its vendor and product"), "got " + path);
    }

    bool inputs() {
        for (TestDevice& d : devices_) {
            std::string error;
            for (const auto& report : d.playedReports())
                if (!d.uhid->sendInput(report, error)) c_.check(false, tag(Label(d) + ": UHID_INPUT2"), error);
        }
        for (size_t i = 0; i < devices_.size(); ++i) {
            const TestDevice& d = devices_[i];
            if (d.playedReports().empty()) continue;
            ClientAnswer a;
            if (!ask("records " + std::to_string(d.type()) + " " + std::to_string(d.index) + " " +
                         std::to_string(ref_[i].records.size()) + " " + std::to_string(kWait.count()),
                     a, kWait))
                return false;
            fact(i, "records of the played input", Joined(ValuesOf(a, "record")));
        }
        // A report of the test's own: the switch word is bytes 4 to 7, most
        // significant first, behind the report ID.
        const std::vector<uint8_t> switchReport{0x01, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x01};
        for (size_t i = 0; i < devices_.size(); ++i) {
            TestDevice& d = devices_[i];
            if (d.type() != QZDEV_ZEPHAL_TYPE) continue;
            std::string error;
            if (!d.uhid->sendInput(switchReport, error)) c_.check(false, tag(Label(d) + ": UHID_INPUT2"), error);
            ClientAnswer a;
            if (!ask("records 12 " + std::to_string(d.index) + " " + std::to_string(ref_[i].records.size() + 1) + " " +
                         std::to_string(kWait.count()),
                     a, kWait) ||
                !ask("inputs " + std::to_string(d.index), a))
                return false;
            const std::string state = ValueOf(a, "inputs");
            fact(i, "state after the switch report", state);
            c_.check(state == "crsL=0 spd=0 hdg=0 alt=0 vs=0 crsR=0 switches=0x80000001",
                     tag(Label(d) + ": input report " + Hex(switchReport) + " reads as switch word 0x80000001"),
                     "got " + state);
        }
        return true;
    }

    bool outputs() {
        for (size_t i = 0; i < devices_.size(); ++i) {
            if (devices_[i].type() != QZDEV_ZEPHAL_TYPE) continue;
            ClientAnswer a;
            if (!ask("outputs " + std::to_string(devices_[i].index), a)) return false;
            fact(i, "output calls", Joined(ValuesOf(a, "call")));
        }
        for (size_t i = 0; i < devices_.size(); ++i) {
            const TestDevice& d = devices_[i];
            d.uhid->waitReceived(ref_[i].received.size(), kWait);
            const std::vector<UhidReceived> got = d.uhid->received();
            fact(i, "reports received", Describe(got));
            fact(i, "feature GETs asked", "[" + Hex(d.uhid->featureGetsAsked()) + "]");
            if (d.type() == QZDEV_ZEPHAL_TYPE)
                c_.check(std::find(got.begin(), got.end(),
                                   UhidReceived{UhidReceived::Kind::Feature, kZephalLedReport}) != got.end(),
                         tag(Label(d) + ": SetLEDs arrives as feature report " + Hex(kZephalLedReport)),
                         "received " + Describe(got));
        }
        return true;
    }

    bool createAndWait(UhidDevice& uhid, const std::string& name, bool create) {
        std::string error, node;
        if (!(create ? uhid.create(error) : uhid.destroy(error)))
            return c_.check(false, tag(name + (create ? ": UHID_CREATE2" : ": UHID_DESTROY")), error);
        return c_.check(watch_.waitFor(uhid.identity(), create, kNodeWait, node),
                        tag(name + (create ? ": the kernel makes its hidraw node" : ": the kernel removes its node")),
                        "not within the wait");
    }

    // Each device pulled and plugged back on its port, one at a time (wine
    // loses removals when several devices vanish at once).
    bool removalAndReturn() {
        std::map<int, int> placed;  // units placed per type
        for (const TestDevice& d : devices_) ++placed[d.type()];
        for (size_t i = 0; i < devices_.size(); ++i) {
            TestDevice& d = devices_[i];
            const std::string name = Label(d);
            const std::string slot = "(" + std::to_string(d.type()) + "," + std::to_string(d.index);
            ClientAnswer a;
            if (!ask("changes 0 0", a) || !createAndWait(*d.uhid, name + " pulled", false) ||
                !ask("changes 1 " + std::to_string(kWait.count()), a, kWait))
                return false;
            fact(i, "removal reported", Joined(ValuesOf(a, "change")));
            c_.check(ValuesOf(a, "change") == std::vector<std::string>{std::to_string(d.type()) + "," +
                                                                       std::to_string(d.index) + ",2"},
                     tag(name + ": removal reported as " + slot + ",2)"), "got " + Joined(ValuesOf(a, "change")));
            if (!info(i, d.index, a)) return false;
            fact(i, "a removed unit keeps its slot", ValueOf(a, "result") + (ValueOf(a, "path") == path_[i] ? " same path" : " path " + ValueOf(a, "path")));
            if (d.type() == QZDEV_ZEPHAL_TYPE) {
                if (!ask("setleds " + std::to_string(d.index), a)) return false;
                fact(i, "a removed panel refuses output", ValueOf(a, "result"));
            }

            d.uhid->clearLog();
            if (!createAndWait(*d.uhid, name + " plugged back", true) ||
                !ask("changes 1 " + std::to_string(kWait.count()), a, kWait))
                return false;
            const std::vector<std::string> changes = ValuesOf(a, "change");
            int type = 0, back = -1, event = 0;
            if (changes.size() != 1 || std::sscanf(changes[0].c_str(), "%d,%d,%d", &type, &back, &event) != 3 ||
                type != d.type() || event != QZDEV_EVENT_ARRIVED)
                back = -1;
            std::string returned = back == d.index ? "in its old slot" : "";
            std::string path = path_[i];
            if (back >= 0 && back != d.index) {
                if (!info(i, back, a)) return false;
                path = ValueOf(a, "path");
                // When wine gives the returning device a new instance, the
                // library sees a new interface: a new unit in the next free
                // slot. Windows keeps the instance for the same port.
                if (system_ == System::Windows && back == placed[d.type()] &&
                    WithoutInstance(path) == WithoutInstance(path_[i])) {
                    returned = "as a new unit";
                    ++placed[d.type()];
                }
            }
            c_.check(!returned.empty(), tag(name + ": return on the same port reported as " + slot + ",1)"),
                     "got " + Joined(changes));
            fact(i, "return reported", returned.empty() ? Joined(changes) : returned);
            if (returned.empty()) continue;
            index_[i] = back;
            if (!info(i, back, a)) return false;
            fact(i, "path after the return",
                 ValueOf(a, "path") == path_[i] ? "the same"
                 : WithoutInstance(ValueOf(a, "path")) == WithoutInstance(path_[i])
                     ? "another instance of the same interface"
                     : ValueOf(a, "path"));
            if (!returnedUnitWorks(i, back)) return false;
        }
        return true;
    }

    bool returnedUnitWorks(size_t i, int index) {
        TestDevice& d = devices_[i];
        ClientAnswer a;
        const auto played = d.playedReports();
        if (!played.empty()) {
            if (!ask("records " + std::to_string(d.type()) + " " + std::to_string(index) + " 0 0", a)) return false;
            const size_t before = ValuesOf(a, "record").size();
            std::string error;
            if (!d.uhid->sendInput(played.front(), error)) c_.check(false, tag(Label(d) + ": UHID_INPUT2"), error);
            if (!ask("records " + std::to_string(d.type()) + " " + std::to_string(index) + " " +
                         std::to_string(before + 1) + " " + std::to_string(kWait.count()),
                     a, kWait))
                return false;
            const std::vector<std::string> records = ValuesOf(a, "record");
            fact(i, "the returned unit reads the new device", records.size() > before ? records[before] : "nothing");
        }
        if (d.type() == QZDEV_ZEPHAL_TYPE) {
            d.uhid->clearLog();
            if (!ask("setleds " + std::to_string(index), a)) return false;
            d.uhid->waitReceived(1, kWait);
            fact(i, "the returned panel writes to the new device", ValueOf(a, "result") + " " + Describe(d.uhid->received()));
        }
        return true;
    }

    // Every device at its model's own version (wine, like a uhid device
    // without a USB parent, reports 0): the panel's later firmware takes its
    // outputs as 8-byte output reports, written through the write handle.
    bool laterFirmware() {
        ClientAnswer a;
        // Each unit's path now: wine gives a returned device another.
        std::vector<std::string> paths;
        for (size_t i = 0; i < devices_.size(); ++i) {
            if (!info(i, index_[i], a)) return false;
            paths.push_back(ValueOf(a, "path"));
        }
        if (!ask("close", a)) return false;
        for (size_t i = 0; i < devices_.size(); ++i) {
            char version[8];
            std::snprintf(version, sizeof version, "%04x", devices_[i].recorded.model.versionNumber);
            if (!ask(std::string("version ") + version + " " + paths[i], a)) return false;
        }
        if (!init(kWait)) return false;
        for (size_t i = 0; i < devices_.size(); ++i)
            if (devices_[i].type() == QZDEV_ZEPHAL_TYPE && !ask("outputs " + std::to_string(devices_[i].index), a))
                return false;
        if (!ask("close", a)) return false;  // sends what is queued first
        for (size_t i = 0; i < devices_.size(); ++i) {
            const TestDevice& d = devices_[i];
            const std::vector<UhidReceived> got = d.uhid->received();
            fact(i, "reports received at the model's version", Describe(got));
            if (d.type() == QZDEV_ZEPHAL_TYPE && d.recorded.model.versionNumber >= kZephalOutputReportVersion)
                c_.check(std::any_of(got.begin(), got.end(),
                                     [](const UhidReceived& r) {
                                         return r.kind == UhidReceived::Kind::Output &&
                                                r.bytes.size() == kZephalOutputReportLength &&
                                                std::equal(kZephalLedReport.begin(), kZephalLedReport.end(),
                                                           r.bytes.begin());
                                     }),
                         tag(Label(d) + ": at its later version SetLEDs arrives as an 8-byte output report"),
                         "received " + Describe(got));
        }
        return true;
    }

    System system_;
    Checks& c_;
    HidrawNodeWatch& watch_;
    std::vector<TestDevice>& devices_;
    const std::vector<Observation>& ref_;
    std::vector<size_t> unplugged_;  // in the order to plug them in
    ClientProcess* client_ = nullptr;
    std::vector<Facts> facts_;
    std::vector<int> index_;         // where each unit is now (wine moves returned units)
    std::vector<std::string> path_;  // as first found
};

// Where wine's HID stack is known to answer otherwise than Windows, the
// Windows run's fact as Windows would give it. False when the fact is no
// such case.
bool WineDifference(const TestDevice& d, const std::string& key, const std::string& linuxValue,
                    std::string& windowsValue, std::string& why) {
    // Windows fails HidD_GetSerialNumberString for a device without one;
    // wine answers "0000".
    if (key == "serial" && d.serial.empty() && windowsValue == "0000" && linuxValue.empty()) {
        why = "wine's serial \"0000\" for a device without one";
        windowsValue.clear();
        return true;
    }
    // Wine gives a device that returns a new instance, so the library
    // places it as a new unit; Windows keeps the instance on the same port.
    if ((key == "return reported" && windowsValue == "as a new unit" && linuxValue == "in its old slot") ||
        (key == "path after the return" && windowsValue == "another instance of the same interface" &&
         linuxValue == "the same")) {
        why = "wine's new instance for a returning device";
        windowsValue = linuxValue;
        return true;
    }
    return false;
}

void Compare(Checks& c, const std::vector<TestDevice>& devices, const std::vector<Facts>& linuxRun,
             const std::vector<Facts>& windowsRun) {
    std::map<std::string, int> differences;
    for (size_t i = 0; i < devices.size(); ++i) {
        const TestDevice& d = devices[i];
        std::map<std::string, std::string> windows(windowsRun[i].begin(), windowsRun[i].end());
        std::vector<std::string> differing;
        for (const auto& [key, value] : linuxRun[i]) {
            const auto found = windows.find(key);
            std::string windowsValue = found == windows.end() ? "(not observed)" : found->second;
            std::string why;
            if (windowsValue != value && WineDifference(d, key, value, windowsValue, why)) ++differences[why];
            if (windowsValue != value) differing.push_back(key + ": linux " + value + ", windows " + windowsValue);
        }
        std::string detail;
        for (const std::string& line : differing) detail += "\n    " + line;
        c.check(differing.empty() && !linuxRun[i].empty(),
                Label(d) + " type " + std::to_string(d.type()) + " index " + std::to_string(d.index) +
                    ": the Windows run observes what the Linux run does (" + std::to_string(linuxRun[i].size()) +
                    " facts)",
                linuxRun[i].empty() ? "no facts" : detail);
    }
    for (const auto& [why, count] : differences) c.note("known wine difference, " + why + ": " + std::to_string(count) + " facts");
}

}  // namespace

int main(int argc, char** argv) {
    Checks c("vm_kernel_hid_windows");
    if (argc != 5) {
        c.check(false, "arguments", "usage: qzdev_vm_wine_test MODEL_DIR LINUX_CLIENT WINE WINDOWS_CLIENT");
        c.summary();
        return 2;
    }
    std::vector<std::string> errors, notes;
    std::vector<TestDevice> devices = LoadTestDevices(argv[1], errors, notes);
    for (const std::string& error : errors) c.check(false, "model recordings", error);
    for (const std::string& note : notes) c.note(note);
    std::vector<Observation> ref;
    std::string error;
    c.check(!devices.empty() && RunSimReference(devices, SessionPlan{false, true}, ref, error),
            "reference run on the simulated bus (the record counts to wait for)", error);

    HidrawNodeWatch watch;
    bool ready = c.check(watch.ready(error), "the kernel's uevent socket", error);
    for (TestDevice& d : devices) {
        std::string node;
        if (!ready) break;
        ready = c.check(d.uhid->begin(error) && d.uhid->create(error), Label(d) + ": uhid device made", error) &&
                c.check(watch.waitFor(d.uhid->identity(), true, kNodeWait, node), Label(d) + ": its hidraw node",
                        "not within the wait");
    }
    std::vector<Facts> facts[2];
    // Windows first, and wine ended after it: its HID bus sees none of the
    // Linux run's quick pulls and returns (wine has lost devices after
    // several vanished at once).
    const std::string wineServer = std::string(argv[3]).substr(0, std::string(argv[3]).rfind('/') + 1) + "wineserver";
    for (System system : {System::Windows, System::Linux}) {
        if (!ready) break;
        Run run(system, c, watch, devices, ref);
        if (system == System::Windows) {
            if (!run.unplugAll()) break;
            // udevd done with the removals, so that wine's HID bus starts
            // from udev's settled list of devices.
            c.check(RunQuietly({"/bin/udevadm", "settle"}) == 0, "udevadm settle");
            // Wine's services (the device manager with its HID bus), started
            // apart from the client so that they hold none of its pipes. Its
            // status says little (it has been 1 with wine fully up); the
            // client's answers tell whether wine runs.
            const auto t0 = std::chrono::steady_clock::now();
            const int status = RunQuietly({argv[3], "wineboot"});
            c.note("wineboot ended with status " + std::to_string(status) + " in " +
                   std::to_string(
                       std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - t0).count()) +
                   " s");
        }
        ClientProcess client;
        const std::vector<std::string> command =
            system == System::Linux ? std::vector<std::string>{argv[2]} : std::vector<std::string>{argv[3], argv[4]};
        if (c.check(client.start(command, error), std::string(NameOf(system)) + ": the client starts", error)) {
            run.session(client);
            c.check(client.finish(kWait) == 0, std::string(NameOf(system)) + ": the client ends with status 0");
        }
        if (system == System::Windows) RunQuietly({wineServer, "-k"});
        facts[system == System::Linux ? 0 : 1] = run.facts();
        c.note(std::string(NameOf(system)) + " run done at " + Elapsed());
    }
    if (ready) Compare(c, devices, facts[0], facts[1]);
    devices.clear();
    c.summary();
    return c.failed() == 0 ? 0 : 1;
}
