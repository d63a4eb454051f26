// What the tests of the drivers without functions of their own share: the
// library on the simulated bus with a model recording per type, a log of
// every record that reached the input callback (printed by its type's record
// layout), and a check that a model describes the reports its driver uses.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "descriptor/caps.h"
#include "io/unit.h"
#include "platform/sim/recording.h"
#include "support/sim_fixture.h"

namespace qzdev::test {

// One notification of the input callback; `record` is "name=value ..." as
// the type's record layout prints it.
struct LoggedInput {
    int type = 0;
    int index = 0;
    std::string record;
    bool operator==(const LoggedInput&) const = default;
};
std::ostream& operator<<(std::ostream& out, const LoggedInput& input);

// Report ID -> byte length (ID included) of every report of one kind.
std::map<int, int> ReportLengths(const HidCollectionCaps& collection, ReportKind kind);

// A record printed as the input log prints it.
std::string PrintedBytes(int type, const void* record, size_t size);
template <class Record>
std::string Printed(int type, const Record& record) {
    return PrintedBytes(type, &record, sizeof record);
}

// What a type's model must say to match its driver.
struct ModelExpectation {
    const char* file;
    const DriverTraits& traits;
    uint16_t productId;
    std::map<int, int> features;  // report ID -> bytes (ID included) the driver GETs
    bool serial;                  // the driver reads the serial number
};
void ExpectModelMatchesDriver(const ModelExpectation& expected);

class RecordDriverTest : public SimBusTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // QZDEV_Init on the devices added so far, then the logging callback.
    void StartLibrary();

    static std::vector<LoggedInput> Inputs();
    // Waits (up to a generous deadline, so that a fault fails rather than
    // hangs) until `count` notifications were logged.
    static bool WaitInputs(size_t count);
    // Sends one input report and waits for one more notification.
    bool Input(platform::sim::SimDeviceId device, std::vector<uint8_t> report);

    // The unit in a slot as its driver class; null when empty or of another class.
    template <class Driver>
    static Driver* UnitOf(int type, int index) {
        return dynamic_cast<Driver*>(UnitAt(type, index));
    }
    // The record that the RecordDriver in a slot keeps, printed; "(no unit)"
    // when the slot is empty or holds a unit of another class.
    static std::string StoredOf(int type, int index);
    // What the hot-plug monitor does when a unit is pulled and plugged in
    // again on its path: `device` becomes the new device of `model` there.
    void Replug(platform::sim::SimDeviceId& device, const platform::sim::SimDeviceModel& model);
    // The serial number QZDEV_GetDeviceInfo gives for the unit.
    static std::string SerialOf(int type, int index);
};

}  // namespace qzdev::test
