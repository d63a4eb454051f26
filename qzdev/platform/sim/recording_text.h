// Small strict scanners for the words of a recording line. Each accepts
// exactly its form (no sign, no prefix, no trailing characters) so that a
// mistyped value is reported instead of being read as something else.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace qzdev::platform::sim {

// What separates the words of a line.
inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimSpace(std::string_view text);

// The words of a text, separated by spaces or tabs, one after the other,
// for lines read in one pass without a list of their words.
class WordReader {
public:
    explicit WordReader(std::string_view text) : text_(text) {}
    // The next word; empty once there is none.
    std::string_view next() {
        while (at_ < text_.size() && IsBlank(text_[at_])) ++at_;
        const size_t start = at_;
        while (at_ < text_.size() && !IsBlank(text_[at_])) ++at_;
        return text_.substr(start, at_ - start);
    }

private:
    std::string_view text_;
    size_t at_ = 0;
};

// Words separated by spaces or tabs.
std::vector<std::string_view> SplitWords(std::string_view text);

// Decimal digits only, at most 18 of them.
bool ParseDecimal(std::string_view word, uint64_t& out);
// Every word a hex byte; false at the first word that is not.
bool ParseHexBytes(const std::vector<std::string_view>& words, size_t first, std::vector<uint8_t>& out,
                   std::string_view& badWord);

}  // namespace qzdev::platform::sim
