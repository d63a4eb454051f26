// The captured report descriptors under tests/data/hid-fixtures, each with
// the capabilities Windows reported for one of its top-level collections.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace qzdev::testing {

inline std::filesystem::path HidFixtureDir() { return std::filesystem::path(QZDEV_TEST_DATA_DIR) / "hid-fixtures"; }

// File names without ".json", sorted.
inline std::vector<std::string> HidFixtureNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(HidFixtureDir())) {
        if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

inline nlohmann::json LoadHidFixture(const std::string& name) {
    std::ifstream file(HidFixtureDir() / (name + ".json"));
    return nlohmann::json::parse(file);
}

// Hex digits, two per byte; spaces between bytes are allowed.
inline std::vector<uint8_t> HexToBytes(std::string_view hex) {
    std::vector<uint8_t> bytes;
    std::string digits;
    for (char c : hex) {
        if (c == ' ') continue;
        digits.push_back(c);
        if (digits.size() == 2) {
            bytes.push_back(static_cast<uint8_t>(std::stoul(digits, nullptr, 16)));
            digits.clear();
        }
    }
    return bytes;
}

}  // namespace qzdev::testing
