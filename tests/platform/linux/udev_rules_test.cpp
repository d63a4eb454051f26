// The udev rules file the build generates: one rule, for the vendor ID that
// the library matches by default, giving access through uaccess only.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "vendor_id.h"

namespace qzdev {
namespace {

TEST(UdevRules, GeneratedRuleMatchesTheLibrarysDefaultVendor) {
    std::ifstream in(QZDEV_UDEV_RULES_FILE);
    ASSERT_TRUE(in) << QZDEV_UDEV_RULES_FILE;
    std::vector<std::string> rules;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') rules.push_back(line);
    ASSERT_EQ(rules.size(), 1u);
    const std::string& rule = rules[0];

    unsetenv("QZDEV_VENDOR_ID");  // the built-in default, as the rule was made for
    char vendor[8];
    std::snprintf(vendor, sizeof vendor, "%04x", MakerVendorId());
    EXPECT_EQ(rule, std::string("KERNEL==\"hidraw*\", SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"") + vendor +
                        "\", TAG+=\"uaccess\"");
    EXPECT_EQ(rule.find("MODE"), std::string::npos) << "access comes from uaccess, never from a mode";
}

}  // namespace
}  // namespace qzdev
