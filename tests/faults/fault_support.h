// What the fault tests share: the library on a fresh simulated bus with
// device-change events on, the type models of models/, a log of every record
// that reached the input callback, waits with generous deadlines (a fault
// fails a test instead of hanging it) and a way to keep the small devices'
// trace lines off standard output while input floods.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "io/unit.h"
#include "platform/sim/sim_bus.h"
#include "support/sim_fixture.h"

namespace qzdev::faults {

// How long a wait for something that must happen may take before the test
// calls it a fault. Generous: sanitizer builds on two loaded cores are slow.
inline constexpr std::chrono::seconds kPatience{20};

// The model of models/<file> with the build's vendor ID; a non-empty
// `physicalPath` puts it on a port of its own.
platform::sim::SimDeviceModel LoadModel(const std::string& file, const std::string& physicalPath = {});

// The first input report models/<file> records, as its device sends it.
std::vector<uint8_t> FirstRecordedReport(const std::string& file);

// Polls `condition` until it holds or `patience` passes; true when it held.
// For states that only the library's threads change and nobody signals
// (counters of parsed reports, open handles).
bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds patience = kPatience);

// The input report `device` of `type` sends with `marker` in the byte its
// record passes on unchanged (see MarkerOf); zero elsewhere, report ID 1.
// Types 12, 18, 11, 6 and 2 only.
std::vector<uint8_t> MarkedReport(int type, uint32_t marker);
// The marker of such a report, read back from the record it became.
uint32_t MarkerOf(int type, const void* record);

using test::UnitAt;

// Sends standard output to /dev/null while it lives: the small devices
// print a line for every report, which floods would turn into megabytes.
// Nothing of GoogleTest may be asserted meanwhile (its messages would go
// there too): collect what went wrong and check after.
class QuietStdout {
public:
    QuietStdout();
    ~QuietStdout();
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    int saved_ = -1;
};

// One record that reached the input callback.
struct Delivered {
    int type = 0;
    int index = 0;
    std::string record;  // as the type's record layout prints it
};

// The log the fixture's input callback writes.
class InputLog {
public:
    void Add(Delivered delivered);
    std::vector<Delivered> Entries() const;
    size_t CountOf(int type, int index) const;
    // Waits until `type`/`index` has `count` records (or `patience` passes).
    bool WaitFor(int type, int index, size_t count, std::chrono::milliseconds patience = kPatience) const;
    void Clear();

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Delivered> entries_;
};

class FaultTest : public test::SimBusTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // QZDEV_Init with device-change events on, then the logging input callback.
    void StartLibrary();
    // Handles what the bus announced, as a client's loop does when the
    // library's descriptor is readable. Returns how many events were handled.
    int HandleEvents();

    static InputLog& Log();
    // Registered by StartLibrary; logs every record.
    static int LogInput(int type, uint16_t index, const void* record);

    int instance_ = 0;
};

}  // namespace qzdev::faults
