// Small strict scanners for the words of a recording line. Each accepts
// exactly its form (no sign, no prefix, no trailing characters) so that a
// mistyped value is reported instead of being read as something else.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace qzdev::platform::sim {

std::string_view TrimSpace(std::string_view text);
// Words separated by spaces or tabs.
std::vector<std::string_view> SplitWords(std::string_view text);
// The same into `words`, whose room is kept from one line to the next.
void SplitWords(std::string_view text, std::vector<std::string_view>& words);

// Decimal digits only, at most 18 of them.
bool ParseDecimal(std::string_view word, uint64_t& out);
// Every word a hex byte; false at the first word that is not.
bool ParseHexBytes(const std::vector<std::string_view>& words, size_t first, std::vector<uint8_t>& out,
                   std::string_view& badWord);

}  // namespace qzdev::platform::sim
