/*
 * Checks that vendor ids parse from one to four hex digits with an optional 0x prefix, and that
 * anything else gives no value.
 */
#include <gtest/gtest.h>

#include "vendor_id.h"

namespace qzdev {
namespace {

TEST(VendorId, ParsesHexWithOrWithoutPrefix) {
    struct Case {
        const char* text;
        std::optional<uint16_t> expected;
    };
    const Case cases[] = {
        {"0x1a2B", 0x1A2B},   {"1A2b", 0x1A2B},      {"0XFFFF", 0xFFFF},      {"7", 7},
        {"", std::nullopt},   {"0x", std::nullopt},  {"12345", std::nullopt}, {"0x12g4", std::nullopt},
        {"-1", std::nullopt}, {" 12", std::nullopt},
    };
    // Printing the text tells which row failed.
    for (const Case& c : cases) EXPECT_EQ(ParseVendorId(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace qzdev
