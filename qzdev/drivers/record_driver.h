// What every driver is made of. A device type is one DeviceDescription: the
// engine's traits, the record it hands to the input callback, the factory of
// its driver and its input decoder. The product table, the tool's record
// printer, the decoders fuzzer and the tests all read it.
//
// Most types need no class of their own: RecordDriver runs them from a
// RecordDriverDescription (decode, keep the last record, dispatch; the
// feature report read at open and what it seeds). Types with more to do
// (the autopilot panel, types 14 and 17) are classes built from the same
// pieces.
//
// A new device type is its description and decoder in its family's module
// and one row in product_table.h.
#pragma once

#include <cstdint>
#include <cstring>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "io/line_writer.h"
#include "io/unit.h"
#include "record_layout.h"
#include "unit_ptr.h"

namespace qzdev::drivers {

using Report = std::span<const uint8_t>;

// A feature report read when the unit opens.
struct OpenRead {
    uint8_t reportId = 0;  // 0: no read
    size_t length = 0;     // report ID included; 0: as long as the unit's feature reports
};

struct DeviceDescription {
    DriverTraits traits;
    std::string_view driverName;
    RecordLayout record;  // of the record handed to the input callback
    UnitFactory makeUnit;
    // Decodes one input report into a record (RecordSize(record) bytes at
    // `out`), as a unit that has kept nothing from earlier reports would.
    void (*decodeInput)(Report report, void* out);
    // The feature report its driver reads at open (recordings ask the same).
    OpenRead openRead;
};

// The last record a unit decoded (or the one open seeded it with), under its
// own lock: the read thread replaces it, any thread may copy it. The lock is
// held only while the value is copied, never across a callback.
template <class State>
class StoredState {
public:
    void Set(const State& state) {
        std::lock_guard lock(mutex_);
        state_ = state;
    }
    State Get() const {
        std::lock_guard lock(mutex_);
        return state_;
    }
    // Runs `change` on the state under the lock, for a read and a change that
    // no decoded report may come between.
    template <class Change>
    void Update(Change change) {
        std::lock_guard lock(mutex_);
        change(state_);
    }

private:
    mutable std::mutex mutex_;
    State state_{};
};

// Makes a driver object; a Hid-family unit opens its device on `bus` at once.
template <class Driver>
UnitPtr MakeUnit(platform::HidBus& bus, std::string_view devicePath) {
    UnitPtr unit(new Driver(devicePath));
    if (unit->family() == UnitFamily::Hid) unit->Open(bus);
    return unit;
}

// A plain decoder as DeviceDescription::decodeInput.
template <class Record, Record (*kDecode)(Report)>
void DecodeInto(Report report, void* out) {
    static_assert(std::is_trivially_copyable_v<Record>);
    const Record record = kDecode(report);
    std::memcpy(out, &record, sizeof record);
}

template <class Record>
struct RecordDriverDescription {
    DriverTraits traits;
    std::string_view driverName;
    std::span<const RecordField> fields;
    Record (*decode)(Report report);
    OpenRead openRead{};
    // What the reply to the open-time read makes of the stored record; null
    // when its contents are not used. A failed read, or a reply with another
    // report ID, seeds nothing.
    Record (*seed)(const Record& before, Report reply) = nullptr;
    bool serialNumber = false;  // read after the feature report
    // The line printed for every input report before it is decoded; null: none.
    std::string (*traceLine)(Report report, size_t length) = nullptr;
};

// A seed that decodes the reply as an input report: the state report of
// these types has the input report's layout, and reading it with the input
// decoder gives the stored values the same meaning whichever report they
// came from.
template <class Record, Record (*kDecode)(Report)>
Record SeedAsInput(const Record&, Report reply) {
    return kDecode(reply);
}

// The driver of a type described by a RecordDriverDescription: every input
// report is traced (where the type traces), decoded, kept as the stored
// record and handed to the input callback.
template <const auto& kDescription>
class RecordDriver final : public Unit {
public:
    using Record = decltype(kDescription.decode(Report{}));

    explicit RecordDriver(std::string_view devicePath) : Unit(kDescription.traits, devicePath) {}

    // The last decoded record, or the seed until a report came. Any thread.
    Record stored() const { return stored_.Get(); }

protected:
    // Runs inside Open, before the threads start, so a report that arrives
    // first is never overwritten by the seed. Controlling thread.
    void ReadAtOpen() override {
        const OpenRead& read = kDescription.openRead;
        if (read.reportId != 0) {
            const size_t length = read.length != 0 ? read.length : FeatureReportLength();
            const std::vector<uint8_t> reply = ReadFeature(read.reportId, length);
            if (kDescription.seed != nullptr && !reply.empty()) stored_.Set(kDescription.seed(stored_.Get(), reply));
        }
        // A failed read leaves the serial number empty.
        if (kDescription.serialNumber) ReadSerialNumber();
    }

    // Runs on the read thread.
    void ParseReport(Report report, size_t length) override {
        if (kDescription.traceLine != nullptr) WriteTraceLine([&] { return kDescription.traceLine(report, length); });
        const Record record = kDescription.decode(report);
        stored_.Set(record);
        DispatchRecord(&record);
    }

private:
    // A unit that describes no feature report is not asked.
    size_t FeatureReportLength() const { return hid() != nullptr ? hid()->caps.featureReportByteLength : 0; }

    StoredState<Record> stored_;
};

template <const auto& kDescription>
constexpr DeviceDescription Describe() {
    using Record = typename RecordDriver<kDescription>::Record;
    static_assert(RecordSize(kDescription.fields) == sizeof(Record), "the fields do not match the record");
    return {kDescription.traits,
            kDescription.driverName,
            {kDescription.fields},
            MakeUnit<RecordDriver<kDescription>>,
            DecodeInto<Record, kDescription.decode>,
            kDescription.openRead};
}

}  // namespace qzdev::drivers
