/*
 * Plays one session against a simulated bus and records per device what the library and the bus
 * saw. The bus must be in place before QZDEV_Init, and the callbacks are set after it. Input is
 * played one device at a time and waited for until decoded, then the outputs are driven, and
 * records and sent reports are gathered only after QZDEV_Close. A device whose input fails makes
 * the result false, but the session still runs to its end.
 */
#include "sim_reference.h"

#include <optional>
#include <thread>

#include "unit_listing.h"

#include <chrono>
#include <memory>

#include "library_log.h"
#include "platform/sim/sim_bus.h"
#include "qzdev.h"

namespace qzdev::vmtest {

namespace {

constexpr auto kWait = std::chrono::seconds(20);
int g_instance;  // its address is the instance handle

UhidReceived FromSim(const platform::sim::SimReceivedReport& report) {
    return {report.kind == platform::sim::SimReceivedReport::Kind::Feature ? UhidReceived::Kind::Feature
                                                                           : UhidReceived::Kind::Output,
            report.bytes};
}

}  // namespace

bool RunSimReference(const std::vector<TestDevice>& devices, const SessionPlan& plan, std::vector<Observation>& out,
                     std::string& error) {
    auto bus = std::make_shared<platform::sim::SimBus>();
    // Runs parallel to devices and out: ids[d], devices[d] and out[d] belong together.
    std::vector<platform::sim::SimDeviceId> ids;
    for (const TestDevice& device : devices)
        ids.push_back(bus->addDevice(device.simModel(plan.trueVersions ? device.recorded.model.versionNumber : 0)));
    platform::UseBus(bus);
    // Drops what an earlier session logged, since records are kept by type and index and would mix
    // with this run's.
    ClearLog();
    QZDEV_Init(&g_instance);
    InstallCallbacks();

    out.assign(devices.size(), {});
    bool ok = true;
    for (size_t d = 0; d < devices.size(); ++d) {
        DeviceInfo info{};
        info.size = QZDEV_DEVICE_INFO_SIZE;
        out[d].infoResult = QZDEV_GetDeviceInfo(devices[d].type(), devices[d].index, &info);
        out[d].version = info.versionNumber;
        out[d].serial = info.serialNumber;
        if (devices[d].type() == QZDEV_ZEPHAL_TYPE) out[d].zephalAtOpen = ReadZephalInputs(devices[d].index);
    }
    if (plan.playInputs) {
        for (size_t d = 0; d < devices.size(); ++d) {
            const auto reports = devices[d].playedReports();
            if (reports.empty()) continue;
            if (!bus->waitForReader(ids[d], kWait)) {
                error = devices[d].label + ": no read thread started on the simulated bus";
                ok = false;
                continue;
            }
            for (const auto& report : reports) bus->queueInput(ids[d], report);
            // Below 1 means that no queued report is left undelivered.
            if (!bus->waitForUndeliveredBelow(ids[d], 1, kWait)) {
                error = devices[d].label + ": the simulated bus's reports were not all read";
                ok = false;
            }
            // Read is not yet decoded: Close would forget the callback
            // before the last record reached it.
            const auto giveUp = std::chrono::steady_clock::now() + kWait;
            for (;;) {
                const std::optional<UnitSummary> unit = FindUnitSummary(bus->pathOf(ids[d]));
                // With 5 reports read and 3 parsed the loop goes on; at 5 parsed it ends. It also
                // ends when the library lists no unit for the path.
                if (!unit || unit->reportsParsed >= bus->inputRead(ids[d])) break;
                if (std::chrono::steady_clock::now() > giveUp) {
                    error = devices[d].label + ": the simulated bus's reports were not all decoded";
                    ok = false;
                    break;
                }
                std::this_thread::yield();
            }
        }
    }
    // Comes after the input phase, so the output calls do not overlap the played reports.
    for (size_t d = 0; d < devices.size(); ++d)
        if (devices[d].type() == QZDEV_ZEPHAL_TYPE) out[d].outputCalls = DriveZephalOutputs(devices[d].index);

    // Closing sends what is queued and joins the read threads: every record
    // and every report is in by then.
    QZDEV_Close();
    for (size_t d = 0; d < devices.size(); ++d) {
        out[d].records = RecordsOf(devices[d].type(), devices[d].index);
        for (const auto& report : bus->received(ids[d])) out[d].received.push_back(FromSim(report));
        out[d].featureGets = bus->featureGetsAsked(ids[d]);
    }
    ClearLog();
    // Only after QZDEV_Close, which still needs the simulated bus to send what is queued.
    platform::UseBus(nullptr);
    return ok;
}

}  // namespace qzdev::vmtest
