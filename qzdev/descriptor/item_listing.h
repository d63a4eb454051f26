// A report descriptor listed item by item, one line per item: the item's
// bytes as C hex, a comment with its name and value indented by collection
// depth, and its byte offset. Recordings carry this listing as comments
// above the descriptor line so a reader sees what the device declares.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qzdev::descriptor {

// One line per item, without a line end, e.g.
// "0x05, 0x01,                    // Usage Page (Generic Desktop)        0".
// An item that runs past the end of the descriptor is listed as truncated
// and ends the listing; nothing past `descriptor` is read.
std::vector<std::string> DescribeItems(std::span<const uint8_t> descriptor);

}  // namespace qzdev::descriptor
