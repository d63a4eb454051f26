// The maker's USB vendor ID: the build's default, or the environment
// variable QZDEV_VENDOR_ID (hex, with or without 0x) when it is set.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qzdev {

uint16_t MakerVendorId();
// Reads a 16-bit hex vendor ID ("0x1A2B" or "1a2b"); nothing when malformed.
std::optional<uint16_t> ParseVendorId(std::string_view text);

}  // namespace qzdev
