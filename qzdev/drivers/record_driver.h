// What every driver is made of. A device type is one DeviceDescription: the
// engine's traits, the record it hands to the input callback, its input
// decoder, what it reads at open and, for a type with a class of its own,
// the factory of its driver. The product table, the tool's record printer,
// the decoders fuzzer and the tests all read it.
//
// Most types need no class of their own: RecordDriver runs them from their
// description (decode, keep the last record, dispatch; the feature report
// read at open and what it seeds). Types with more to do (the autopilot
// panel, types 14 and 17) are classes built from the same pieces.
//
// A new device type is its description and decoder in its family's module
// and one row in product_table.h.
#pragma once

#include <array>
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
    // Decodes one input report into a record (RecordSize(record) bytes at
    // `out`), as a unit that has kept nothing from earlier reports would.
    void (*decodeInput)(Report report, void* out);
    // The feature report its driver reads at open (recordings ask the same).
    OpenRead openRead{};
    // For a type that RecordDriver runs: what the reply to the open-time
    // read makes of the stored record (RecordSize(record) bytes at `record`,
    // changed in place); null when its contents are not used. A failed read,
    // or a reply with another report ID, seeds nothing.
    void (*seed)(Report reply, void* record) = nullptr;
    bool serialNumber = false;  // read after the feature report
    // The line printed for every input report before it is decoded; null: none.
    std::string (*traceLine)(Report report, size_t length) = nullptr;
    // The factory of a type with a driver class of its own; null: RecordDriver
    // runs the type.
    UnitFactory makeUnit = nullptr;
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

// A new driver object as a factory hands it out: a Hid-family unit opens its
// device on `bus` at once.
UnitPtr OpenedIfHid(UnitPtr unit, platform::HidBus& bus);

template <class Driver>
UnitPtr MakeUnit(platform::HidBus& bus, std::string_view devicePath) {
    return OpenedIfHid(UnitPtr(new Driver(devicePath)), bus);
}

// A plain decoder `Record kDecode(Report)` as DeviceDescription::decodeInput,
// and as a seed that decodes the reply as an input report (the state report
// of those types has the input report's layout, and reading it with the input
// decoder gives the stored values the same meaning whichever report they came
// from).
template <auto kDecode>
void DecodeInto(Report report, void* out) {
    using Record = decltype(kDecode(Report{}));
    static_assert(std::is_trivially_copyable_v<Record>);
    const Record record = kDecode(report);
    std::memcpy(out, &record, sizeof record);
}

// A seed that changes part of the record, `Record kSeed(const Record& before,
// Report reply)`, as DeviceDescription::seed.
template <class Record, Record (*kSeed)(const Record&, Report)>
void SeedInto(Report reply, void* record) {
    static_assert(std::is_trivially_copyable_v<Record>);
    Record before;
    std::memcpy(&before, record, sizeof before);
    const Record seeded = kSeed(before, reply);
    std::memcpy(record, &seeded, sizeof seeded);
}

// The record bytes a RecordDriver keeps: room for the largest record of the
// types it runs (product_table.h checks that each fits).
inline constexpr size_t kMaxStoredRecord = 24;
using StoredRecord = std::array<uint8_t, kMaxStoredRecord>;

// The driver of a type without a class of its own: every input report is
// traced (where the type traces), decoded, kept as the stored record and
// handed to the input callback.
class RecordDriver final : public Unit {
public:
    RecordDriver(const DeviceDescription& device, std::string_view devicePath);

    // The last decoded record, or the seed until a report came: its
    // RecordSize(record) bytes first. Any thread.
    StoredRecord storedRecord() const { return stored_.Get(); }
    // The same as the type's record `Record`.
    template <class Record>
    Record stored() const {
        static_assert(std::is_trivially_copyable_v<Record> && sizeof(Record) <= kMaxStoredRecord);
        const StoredRecord bytes = storedRecord();
        Record record;
        std::memcpy(&record, bytes.data(), sizeof record);
        return record;
    }

protected:
    // Runs inside Open, before the threads start, so a report that arrives
    // first is never overwritten by the seed. Controlling thread.
    void ReadAtOpen() override;
    // Runs on the read thread.
    void ParseReport(Report report, size_t length) override;

private:
    // A unit that describes no feature report is not asked.
    size_t FeatureReportLength() const;

    const DeviceDescription& device_;
    StoredState<StoredRecord> stored_;
};

// Makes the driver of a device of this type on a device path of `bus`, as
// UnitFactory says.
UnitPtr MakeDriver(const DeviceDescription& device, platform::HidBus& bus, std::string_view devicePath);

}  // namespace qzdev::drivers
