// A driver whose every input report becomes one record for the input
// callback: decode, store (where the driver keeps a state), dispatch.
// Shared by the read-only, byte-record, DRAVE and signed-value drivers, which
// differ in their decoder, record and open-time reads.
#pragma once

#include <cstdint>
#include <mutex>
#include <span>

#include "drivers/unit_families.h"
#include "input_dispatch.h"

namespace qzdev::drivers {

template <class Record, Record (*Decode)(std::span<const uint8_t>)>
class RecordUnit : public HidUnit {
protected:
    using HidUnit::HidUnit;

    // Decodes the report and hands the record to the input callback. Every
    // report notifies. Read thread.
    void ParseReport(std::span<const uint8_t> report, size_t) override { Dispatch(Decode(report)); }

    // Hands a record built for the call to the input callback, with the
    // unit's type code and index.
    void Dispatch(const Record& record) const {
        DispatchInput(typeCode(), static_cast<uint16_t>(slotIndex()), &record);
    }
};

// A RecordUnit that keeps the last record as its stored state, seeded at open
// by drivers that read an initial state.
template <class Record, Record (*Decode)(std::span<const uint8_t>)>
class StoringRecordUnit : public RecordUnit<Record, Decode> {
public:
    // The stored state: the last decoded input, or the seed until one came.
    // Any thread.
    Record stored() const {
        std::lock_guard lock(storedLock_);
        return stored_;
    }

protected:
    using RecordUnit<Record, Decode>::RecordUnit;

    // Decodes the report, stores it and hands it to the input callback.
    // Read thread.
    void ParseReport(std::span<const uint8_t> report, size_t) override {
        const Record record = Decode(report);
        Store(record);
        this->Dispatch(record);
    }

    void Store(const Record& record) {
        std::lock_guard lock(storedLock_);
        stored_ = record;
    }

private:
    mutable std::mutex storedLock_;
    Record stored_{};
};

}  // namespace qzdev::drivers
