// The Linux backend against the kernel's own HID stack. Runs inside a
// virtual machine as the child of its init, with the uhid, hid and
// hid-generic modules loaded: every device of every model recording becomes
// a uhid device, and the library, on its default (Linux) bus, must find
// them, read their input, have its feature GETs answered, get its SETs and
// writes through byte for byte, and follow their removal and return.
//
// What the library observes is compared with a reference run of the same
// session on the simulated bus (the drivers are the same code there); the
// autopilot panel's switch word and its LED and brightness reports are also
// checked against bytes of the test's own. Prints one PASS/FAIL line per check and "vm_kernel_hid: N passed,
// N failed" at the end; exits 0 only when nothing failed.
//
//   qzdev_vm_hid_test [MODEL_DIR [QZDEV_TOOL]]     (default /models; without
//   the tool, its recordings are not tried)
#include <sys/utsname.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "checks.h"
#include "hidraw_nodes.h"
#include "library_log.h"
#include "platform/hid_bus.h"
#include "qzdev.h"
#include "sim_reference.h"
#include "test_devices.h"
#include "tool_recording.h"
#include "version_override_bus.h"
#include "zephal_calls.h"

using namespace qzdev::vmtest;
using std::chrono::milliseconds;

namespace {

// Generous: the machine is emulated without acceleration. A wait for all
// devices at once shares one deadline, so that a library that never
// delivers fails within the VM's time and not after it.
constexpr milliseconds kNodeWait{15000};
constexpr milliseconds kLibraryWait{20000};

using Clock = std::chrono::steady_clock;
milliseconds Left(Clock::time_point deadline) {
    return std::max(milliseconds(0), std::chrono::duration_cast<milliseconds>(deadline - Clock::now()));
}

int g_instance;  // its address is the instance handle that enables device events
const auto g_start = Clock::now();

std::string Elapsed() {
    const auto ms = std::chrono::duration_cast<milliseconds>(Clock::now() - g_start).count();
    return std::to_string(ms / 1000) + "." + std::to_string(ms % 1000 / 100) + " s";
}

std::string Name(const TestDevice& d) {
    return d.label + " (type " + std::to_string(d.type()) + " index " + std::to_string(d.index) + ")";
}

std::string Describe(const std::vector<std::string>& lines) {
    std::string text = "[";
    for (const std::string& line : lines) text += (text.size() > 1 ? " | " : "") + line;
    return text + "]";
}

std::string Describe(const std::vector<UhidReceived>& reports) {
    std::string text = "[";
    for (const UhidReceived& r : reports)
        text += (text.size() > 1 ? " | " : "") +
                std::string(r.kind == UhidReceived::Kind::Feature ? "feature " : "output ") + Hex(r.bytes);
    return text + "]";
}

bool Contains(const std::vector<UhidReceived>& reports, const UhidReceived& wanted) {
    return std::find(reports.begin(), reports.end(), wanted) != reports.end();
}

// An 8-byte output report that starts with `start`.
bool ContainsPaddedOutput(const std::vector<UhidReceived>& reports, const std::vector<uint8_t>& start) {
    return std::any_of(reports.begin(), reports.end(), [&](const UhidReceived& r) {
        return r.kind == UhidReceived::Kind::Output && r.bytes.size() == kZephalOutputReportLength &&
               std::equal(start.begin(), start.end(), r.bytes.begin());
    });
}

bool CheckOutputCalls(Checks& c, const TestDevice& d, const std::vector<OutputCall>& calls) {
    std::string refused;
    for (const OutputCall& call : calls)
        if (call.result != QZDEV_OK) refused += " " + call.name + "=" + std::to_string(call.result);
    return c.check(refused.empty(), Name(d) + ": every output call queues its report", "refused:" + refused);
}

bool CreateAndWait(Checks& c, HidrawNodeWatch& watch, UhidDevice& uhid, const std::string& name) {
    std::string error;
    if (!uhid.create(error)) return c.check(false, name + ": UHID_CREATE2", error);
    std::string node;
    const bool appeared = watch.waitFor(uhid.identity(), true, kNodeWait, node);
    return c.check(appeared, name + ": the kernel makes its hidraw node" + (appeared ? " (" + node + ")" : ""),
                   "no hidraw node within " + std::to_string(kNodeWait.count()) + " ms (is hid-generic loaded?)");
}

bool DestroyAndWait(Checks& c, HidrawNodeWatch& watch, UhidDevice& uhid, const std::string& name) {
    std::string error, node;
    if (!uhid.destroy(error)) return c.check(false, name + ": UHID_DESTROY", error);
    const bool gone = watch.waitFor(uhid.identity(), false, kNodeWait, node);
    return c.check(gone, name + ": the kernel removes its hidraw node", node + " is still there");
}

// The device changes the library reports within the wait, against those
// expected. False when they differ.
bool CheckChanges(Checks& c, const std::string& name, const std::vector<DeviceChange>& expected) {
    const bool descriptor = QZDEV_GetEventDescriptor() >= 0;
    if (descriptor) WaitForChanges(expected.size(), kLibraryWait);
    const std::vector<DeviceChange> got = TakeChanges();
    return c.check(got == expected, name,
                   descriptor ? "got " + Describe(got) + ", expected " + Describe(expected)
                              : "QZDEV_GetEventDescriptor() is -1: the library watches no device events");
}

DeviceInfo InfoOf(const TestDevice& d, int index, int& result) {
    DeviceInfo info{};
    info.size = QZDEV_DEVICE_INFO_SIZE;
    result = QZDEV_GetDeviceInfo(d.type(), index, &info);
    return info;
}

// Discovery, input, feature GETs, feature SETs and output writes, on the
// default bus.
void DiscoveryAndReports(Checks& c, std::vector<TestDevice>& devices, const std::vector<Observation>& ref) {
    for (TestDevice& d : devices) d.uhid->clearLog();
    ClearLog();
    QZDEV_Init(&g_instance);
    c.check(InstallCallbacks(), "the library takes both callbacks");

    int panels = 0;
    for (size_t i = 0; i < devices.size(); ++i) {
        const TestDevice& d = devices[i];
        int result;
        const DeviceInfo info = InfoOf(d, d.index, result);
        if (!c.check(result == QZDEV_OK, Name(d) + ": found at its type and index",
                     "QZDEV_GetDeviceInfo = " + std::to_string(result)))
            continue;
        c.check(info.devicePath == d.expectedPath(), Name(d) + ": path from bus, IDs, HID_PHYS and HID_UNIQ",
                std::string("got ") + info.devicePath + ", expected " + d.expectedPath());
        c.check(info.versionNumber == 0, Name(d) + ": version 0 (no USB parent)",
                "got " + std::to_string(info.versionNumber));
        c.check(info.serialNumber == ref[i].serial, Name(d) + ": serial number from HID_UNIQ",
                std::string("got \"") + info.serialNumber + "\", the simulated bus gave \"" + ref[i].serial +
                    "\" (uniq \"" + d.serial + "\")");
        if (d.type() == QZDEV_ZEPHAL_TYPE) {
            ++panels;
            const std::string atOpen = ReadZephalInputs(d.index);
            c.check(atOpen == ref[i].zephalAtOpen, Name(d) + ": state at open read by a feature GET",
                    "got " + atOpen + ", expected " + ref[i].zephalAtOpen);
        }
    }
    c.check(QZDEV_ZephalGetCount() == panels, "the autopilot panel count",
            "got " + std::to_string(QZDEV_ZephalGetCount()) + ", expected " + std::to_string(panels));

    for (TestDevice& d : devices) {
        std::string error;
        for (const auto& report : d.playedReports())
            if (!d.uhid->sendInput(report, error)) c.check(false, Name(d) + ": UHID_INPUT2", error);
    }
    auto deadline = Clock::now() + kLibraryWait;
    for (size_t i = 0; i < devices.size(); ++i) {
        const TestDevice& d = devices[i];
        const size_t played = d.playedReports().size();
        if (played == 0) continue;
        WaitForRecords(d.type(), d.index, ref[i].records.size(), Left(deadline));
        const std::vector<std::string> got = RecordsOf(d.type(), d.index);
        c.check(got == ref[i].records,
                Name(d) + ": " + std::to_string(played) + " input reports decoded into " +
                    std::to_string(ref[i].records.size()) + " records as on the simulated bus",
                "got " + Describe(got) + ", expected " + Describe(ref[i].records));
    }

    // A report of the test's own: the switch word is bytes 4 to 7, most
    // significant first, behind the report ID, whatever the recordings hold.
    const std::vector<uint8_t> switchReport{0x01, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x01};
    for (TestDevice& d : devices) {
        if (d.type() != QZDEV_ZEPHAL_TYPE) continue;
        const size_t before = RecordsOf(d.type(), d.index).size();
        std::string error;
        if (!d.uhid->sendInput(switchReport, error)) c.check(false, Name(d) + ": UHID_INPUT2", error);
        WaitForRecords(d.type(), d.index, before + 1, kLibraryWait);
        const std::string inputs = ReadZephalInputs(d.index);
        c.check(inputs == "crsL=0 spd=0 hdg=0 alt=0 vs=0 crsR=0 switches=0x80000001",
                Name(d) + ": input report " + Hex(switchReport) + " reads as switch word 0x80000001", "got " + inputs);
    }

    for (TestDevice& d : devices)
        if (d.type() == QZDEV_ZEPHAL_TYPE) CheckOutputCalls(c, d, DriveZephalOutputs(d.index));
    deadline = Clock::now() + kLibraryWait;
    for (size_t i = 0; i < devices.size(); ++i) {
        const TestDevice& d = devices[i];
        d.uhid->waitReceived(ref[i].received.size(), Left(deadline));
        const std::vector<UhidReceived> got = d.uhid->received();
        c.check(got == ref[i].received,
                Name(d) + ": the device receives the " + std::to_string(ref[i].received.size()) +
                    " reports of the simulated bus, byte for byte",
                "got " + Describe(got) + ", expected " + Describe(ref[i].received));
        if (d.type() == QZDEV_ZEPHAL_TYPE) {
            c.check(Contains(got, {UhidReceived::Kind::Feature, kZephalLedReport}),
                    Name(d) + ": SetLEDs arrives as feature report " + Hex(kZephalLedReport));
            c.check(Contains(got, {UhidReceived::Kind::Feature, kZephalBrightnessReport}),
                    Name(d) + ": SetBrightness arrives as feature report " + Hex(kZephalBrightnessReport));
        }
        const std::vector<uint8_t> gets = d.uhid->featureGetsAsked();
        c.check(gets == ref[i].featureGets, Name(d) + ": the feature GETs asked are those of the simulated bus",
                "got [" + Hex(gets) + "], expected [" + Hex(ref[i].featureGets) + "]");
    }
}

// One unit pulled and plugged back on its port: removal, then arrival, in
// its own slot; the restarted unit reads and writes the new kernel device.
// False when the library did not report both changes as expected.
bool PullAndReplug(Checks& c, HidrawNodeWatch& watch, TestDevice& d, const Observation& ref) {
    const std::string name = Name(d);
    TakeChanges();
    if (!DestroyAndWait(c, watch, *d.uhid, name + " pulled")) return false;
    bool reported =
        CheckChanges(c, name + ": removal reported as (type,index,2)", {{d.type(), d.index, QZDEV_EVENT_REMOVED}});
    int result;
    const DeviceInfo gone = InfoOf(d, d.index, result);
    c.check(result == QZDEV_OK && gone.devicePath == d.expectedPath(), name + ": a removed unit keeps its slot",
            "QZDEV_GetDeviceInfo = " + std::to_string(result) + ", path " + gone.devicePath);
    if (d.type() == QZDEV_ZEPHAL_TYPE) {
        const int refused = QZDEV_ZephalSetLEDs(d.index, kZephalLedMask);
        c.check(refused == QZDEV_ERR_NOT_CONNECTED, name + ": a removed panel refuses output",
                "SetLEDs = " + std::to_string(refused));
    }

    d.uhid->clearLog();
    if (!CreateAndWait(c, watch, *d.uhid, name + " plugged back")) return false;
    reported &= CheckChanges(c, name + ": arrival on the same port reported as (type,index,1) in its old slot",
                             {{d.type(), d.index, QZDEV_EVENT_ARRIVED}});
    const DeviceInfo back = InfoOf(d, d.index, result);
    c.check(result == QZDEV_OK && back.devicePath == d.expectedPath(), name + ": same path after the return",
            "QZDEV_GetDeviceInfo = " + std::to_string(result) + ", path " + back.devicePath);

    const auto played = d.playedReports();
    if (!played.empty()) {
        const size_t before = RecordsOf(d.type(), d.index).size();
        std::string error;
        if (!d.uhid->sendInput(played.front(), error)) c.check(false, name + ": UHID_INPUT2", error);
        const bool read = WaitForRecords(d.type(), d.index, before + 1, kLibraryWait);
        c.check(read, name + ": the returned unit reads the new device", "no record within the wait");
        if (read && d.type() == QZDEV_ZEPHAL_TYPE && !ref.records.empty()) {
            const std::string got = RecordsOf(d.type(), d.index).at(before);
            c.check(got == ref.records.front(), name + ": the returned panel decodes as before",
                    "got " + got + ", expected " + ref.records.front());
        }
    }
    if (d.type() == QZDEV_ZEPHAL_TYPE) {
        d.uhid->clearLog();
        const int queued = QZDEV_ZephalSetLEDs(d.index, kZephalLedMask);
        const bool sent = queued == QZDEV_OK && d.uhid->waitReceived(1, kLibraryWait);
        const auto got = d.uhid->received();
        c.check(sent && got.size() == 1 && got[0] == UhidReceived{UhidReceived::Kind::Feature, kZephalLedReport},
                name + ": the returned panel writes to the new device",
                "SetLEDs = " + std::to_string(queued) + ", received " + Describe(got));
    }
    return reported;
}

// A unit of the same type on another port: a new unit in the next free
// slot, removed in its turn. False when the library did not report both
// changes as expected.
bool PlugElsewhere(Checks& c, HidrawNodeWatch& watch, const TestDevice& d, int newIndex) {
    UhidDeviceParams params = d.uhid->params();
    params.phys = params.phys.substr(0, 56) + "-other";
    UhidDevice other(params);
    const std::string name = d.label + " on another port";
    std::string error;
    const bool opened = other.begin(error);
    if (!c.check(opened, name + ": /dev/uhid", error)) return false;
    TakeChanges();
    if (!CreateAndWait(c, watch, other, name)) return false;
    bool reported = CheckChanges(c,
                                 name + ": a new unit in the next free slot (type " + std::to_string(d.type()) +
                                     " index " + std::to_string(newIndex) + ")",
                                 {{d.type(), newIndex, QZDEV_EVENT_ARRIVED}});
    int result;
    const DeviceInfo info = InfoOf(d, newIndex, result);
    const std::string expected = ExpectedPath(params, d.serial);
    c.check(result == QZDEV_OK && info.devicePath == expected, name + ": the new unit has the new port's path",
            "QZDEV_GetDeviceInfo = " + std::to_string(result) + ", path " + info.devicePath + ", expected " + expected);
    const DeviceInfo old = InfoOf(d, d.index, result);
    c.check(result == QZDEV_OK && old.devicePath == d.expectedPath(), name + ": the first unit keeps its slot",
            std::string("path ") + old.devicePath);
    if (!DestroyAndWait(c, watch, other, name + " pulled")) return false;
    reported &= CheckChanges(c, name + ": its removal reported", {{d.type(), newIndex, QZDEV_EVENT_REMOVED}});
    return reported;
}

void RemovalAndArrival(Checks& c, HidrawNodeWatch& watch, std::vector<TestDevice>& devices,
                       const std::vector<Observation>& ref) {
    c.check(QZDEV_GetEventDescriptor() >= 0, "the library offers an event descriptor after QZDEV_Init(non-null)",
            "QZDEV_GetEventDescriptor() = -1");
    // After the first device whose changes are not reported the others are
    // not tried: they would fail alike, each after the whole wait.
    bool reported = true;
    for (size_t i = 0; i < devices.size() && reported; ++i) {
        reported = PullAndReplug(c, watch, devices[i], ref[i]);
        if (!reported && i + 1 < devices.size())
            c.check(false, "removal and arrival of the devices after " + devices[i].label, "not tried");
    }
    std::map<int, int> unitsOfType;
    for (const TestDevice& d : devices) ++unitsOfType[d.type()];
    std::map<int, bool> done;
    for (const TestDevice& d : devices) {
        if (!reported) {
            c.check(false, "arrival of units on other ports", "not tried");
            break;
        }
        if (done[d.type()] || unitsOfType[d.type()] >= d.row->slots) continue;
        done[d.type()] = true;
        reported = PlugElsewhere(c, watch, d, unitsOfType[d.type()]);
    }
    QZDEV_Close();
}

// Later firmware: the test reports each model's own version for the uhid
// devices (the Linux backend reads 0 without a USB parent), so that the
// panel's 8-byte output reports go through hidraw writes to the kernel.
void LaterFirmware(Checks& c, std::vector<TestDevice>& devices, const std::vector<Observation>& ref) {
    std::map<std::string, uint16_t> versions;
    for (const TestDevice& d : devices) versions[d.expectedPath()] = d.recorded.model.versionNumber;
    qzdev::platform::UseBus(std::make_shared<VersionOverrideBus>(qzdev::platform::MakeSystemBus(), versions));
    for (TestDevice& d : devices) d.uhid->clearLog();
    ClearLog();
    QZDEV_Init(&g_instance);
    InstallCallbacks();
    for (size_t i = 0; i < devices.size(); ++i) {
        int result;
        const DeviceInfo info = InfoOf(devices[i], devices[i].index, result);
        c.check(result == QZDEV_OK && info.versionNumber == devices[i].recorded.model.versionNumber,
                Name(devices[i]) + ": the test's version override reaches the library",
                "version " + std::to_string(info.versionNumber));
    }
    for (TestDevice& d : devices)
        if (d.type() == QZDEV_ZEPHAL_TYPE) CheckOutputCalls(c, d, DriveZephalOutputs(d.index));
    QZDEV_Close();  // sends what is queued first
    for (size_t i = 0; i < devices.size(); ++i) {
        const TestDevice& d = devices[i];
        const std::vector<UhidReceived> got = d.uhid->received();
        const uint16_t version = d.recorded.model.versionNumber;
        char v[16];
        std::snprintf(v, sizeof v, "%04x", version);
        c.check(got == ref[i].received,
                Name(d) + " at version " + v + ": the device receives the reports of the simulated bus",
                "got " + Describe(got) + ", expected " + Describe(ref[i].received));
        if (d.type() == QZDEV_ZEPHAL_TYPE && version >= kZephalOutputReportVersion) {
            c.check(ContainsPaddedOutput(got, kZephalLedReport),
                    Name(d) + " at version " + v + ": SetLEDs arrives as an 8-byte output report");
            c.check(ContainsPaddedOutput(got, kZephalBrightnessReport),
                    Name(d) + " at version " + v + ": SetBrightness arrives as an 8-byte output report");
        }
    }
    qzdev::platform::UseBus(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string modelDir = argc > 1 ? argv[1] : "/models";
    Checks c;
    utsname system{};
    uname(&system);
    c.note(std::string("kernel ") + system.release + ", models from " + modelDir);

    std::vector<std::string> errors, notes;
    std::vector<TestDevice> devices = LoadTestDevices(modelDir, errors, notes);
    for (const std::string& error : errors) c.check(false, "model recordings", error);
    for (const std::string& note : notes) c.note(note);
    for (const TestDevice& d : devices) c.note(Name(d) + " on " + d.uhid->params().phys);
    if (devices.empty()) {
        c.summary();
        return 1;
    }

    std::vector<Observation> ref, refVersions;
    std::string error;
    bool ok = RunSimReference(devices, SessionPlan{false, true}, ref, error);
    c.check(ok, "reference run on the simulated bus", error);
    ok = RunSimReference(devices, SessionPlan{true, false}, refVersions, error);
    c.check(ok, "reference run on the simulated bus, true versions", error);

    HidrawNodeWatch watch;
    bool ready = watch.ready(error);
    c.check(ready, "the kernel's uevent socket", error);
    // One at a time, so that the kernel numbers them (and the library finds
    // them) in this order.
    for (TestDevice& d : devices) {
        if (!ready) break;
        ready = d.uhid->begin(error);
        ready = c.check(ready, Name(d) + ": /dev/uhid", error) && CreateAndWait(c, watch, *d.uhid, Name(d));
    }
    if (ready) {
        c.note("devices made at " + Elapsed());
        DiscoveryAndReports(c, devices, ref);
        c.note("discovery and reports done at " + Elapsed());
        RemovalAndArrival(c, watch, devices, ref);
        c.note("removal and arrival done at " + Elapsed());
        LaterFirmware(c, devices, refVersions);
        c.note("later firmware done at " + Elapsed());
        if (argc > 2) {
            RecordingsPlayBack(c, devices, argv[2]);
            c.note("recordings done at " + Elapsed());
        }
    }
    devices.clear();
    c.summary();
    return c.failed() == 0 ? 0 : 1;
}
