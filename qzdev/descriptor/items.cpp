/*
 * Decodes items straight from the bytes, keeping no state between calls. A caller advances by the
 * item's length, and only after a result of Item, since a truncated one leaves the length at 0.
 */
#include "descriptor/items.h"

namespace qzdev::descriptor {

int32_t Item::signedData() const {
    // Narrowing first makes the widening copy the sign bit: a one-byte 0x81 yields -127.
    switch (dataSize) {
    case 1: return static_cast<int8_t>(data);
    case 2: return static_cast<int16_t>(data);
    case 4: return static_cast<int32_t>(data);
    default: return 0;
    }
}

FetchResult FetchItem(std::span<const uint8_t> descriptor, size_t offset, Item& item) {
    if (offset >= descriptor.size()) return FetchResult::End;
    const size_t left = descriptor.size() - offset;
    const uint8_t prefix = descriptor[offset];

    // Clears what an earlier call left, as the data bytes below are merged in with OR.
    item = Item{};
    item.offset = offset;

    if (prefix == kLongItemPrefix) {
        // Long item: prefix, data size, tag, then the data.
        if (left < 3) return FetchResult::Truncated;
        const size_t dataSize = descriptor[offset + 1];
        if (left - 3 < dataSize) return FetchResult::Truncated;
        item.isLong = true;
        item.type = ItemType::Reserved;
        item.tag = descriptor[offset + 2];
        item.length = 3 + dataSize;
        return FetchResult::Item;
    }

    // Size code 3 means four bytes: prefix 0x27 is a Global item with tag 2 and four data bytes.
    static constexpr uint8_t kSizeOfCode[4] = {0, 1, 2, 4};
    item.type = static_cast<ItemType>((prefix >> 2) & 0x3);
    item.tag = prefix >> 4;
    item.dataSize = kSizeOfCode[prefix & 0x3];
    if (left - 1 < item.dataSize) return FetchResult::Truncated;
    for (size_t i = 0; i < item.dataSize; ++i) {
        item.data |= static_cast<uint32_t>(descriptor[offset + 1 + i]) << (8 * i);
    }
    item.length = 1 + item.dataSize;
    return FetchResult::Item;
}

}  // namespace qzdev::descriptor
