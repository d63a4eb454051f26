/*
 * Checks the product table as plain data, with no simulated bus: one pass over the rows gathers
 * ids, type codes and slot positions, then compares the totals. A second test looks rows up by
 * type code.
 */
#include <gtest/gtest.h>

#include <set>

#include "product_table.h"

namespace qzdev {
namespace {

TEST(ProductTable, RowsAreInIdentificationOrderAndCoverEveryType) {
    const std::vector<uint16_t> expectedOrder = {16, 24,  32,  40,  44, 48, 64,  72, 80,
                                                 96, 100, 768, 112, 56, 60, 116, 512};
    std::vector<uint16_t> order;
    std::set<int> types;
    // Sets drop duplicates, so a size of 17 after 17 rows shows that no two rows share a type code
    // or a first slot.
    std::set<int> firstSlots;
    int slots = 0;
    for (const ProductRow& row : kProductTable) {
        order.push_back(row.productId);
        types.insert(row.typeCode);
        firstSlots.insert(row.firstSlot);
        ASSERT_NE(row.device->decodeInput, nullptr) << row.device->driverName;
        if (row.device->makeUnit == nullptr) {  // run by RecordDriver, which keeps the record in a fixed room
            EXPECT_LE(RecordSize(row.device->record), drivers::kMaxStoredRecord) << row.device->driverName;
        }
        // A row's slots must end inside the flat slot array, whose total length is the sum over
        // the rows.
        EXPECT_LE(row.firstSlot + row.slots, kTotalSlots) << row.device->driverName;
        slots += row.slots;
    }
    EXPECT_EQ(order, expectedOrder);
    EXPECT_EQ(types.size(), 17u);
    EXPECT_EQ(types.count(kUnusedTypeCode), 0u);
    EXPECT_EQ(firstSlots.size(), 17u);
    EXPECT_EQ(slots, kTotalSlots);
    EXPECT_EQ(kTotalSlots, 244);
}

// Code 16 is refused although it lies between valid codes.
TEST(ProductTable, RowForTypeRejectsCodesOutsideTheTable) {
    for (int code : {0, 16, 19, -1}) EXPECT_EQ(ProductRowForType(code), nullptr) << code;
    ASSERT_NE(ProductRowForType(12), nullptr);
    EXPECT_EQ(ProductRowForType(12)->productId, 100);
    EXPECT_EQ(ProductRowForType(12)->slots, 4);
}

}  // namespace
}  // namespace qzdev
