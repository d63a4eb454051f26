// The DRAVE unit, device type 15: the one Hid-family driver that traces its
// traffic on standard output, its input here and its output in the traced
// output send of its write thread. Reads feature report 4 (contents unused)
// and the serial number at open; every input report notifies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "drivers/record_driver.h"
#include "qzdev.h"

namespace qzdev::drivers {

// Bytes of an input report that are traced (bytes 0 to 4) and decoded (byte 1).
inline constexpr size_t kDraveLayoutLength = 5;

// Byte 1; a short report reads as if its missing bytes were 0.
DraveInputState DecodeDraveInput(Report report);

// "DRAVE report: 01 2A 80 FF 00 \n": bytes 0 to 4 in two hex digits each,
// however many were read (0 past the end of the report).
std::string DraveInputTrace(Report report, size_t length);

inline constexpr RecordField kDraveFields[] = {{"code", FieldType::UInt32}};

inline constexpr DeviceDescription kDraveDevice{
    .traits = {15, UnitFamily::Hid, OutputStep::TracedOutputSend, std::chrono::milliseconds(0), kDraveLayoutLength},
    .driverName = "DraveDevice",
    .record = RecordLayoutOf<DraveInputState, kDraveFields>(),
    .decodeInput = DecodeInto<DecodeDraveInput>,
    .openRead = {4, 4},
    .serialNumber = true,
    .traceLine = DraveInputTrace,
};
}  // namespace qzdev::drivers
