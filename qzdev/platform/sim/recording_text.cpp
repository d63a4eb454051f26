/*
 * Cuts the text of a recording line into words and turns words into numbers or bytes. Trimming and
 * splitting copy nothing: their results are views into the caller's text, which must outlive them.
 */
#include "platform/sim/recording_text.h"

#include "text.h"

namespace qzdev::platform::sim {

std::string_view TrimSpace(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::vector<std::string_view> SplitWords(std::string_view text) {
    std::vector<std::string_view> words;
    WordReader reader(text);
    for (std::string_view word = reader.next(); !word.empty(); word = reader.next()) words.push_back(word);
    return words;
}

bool ParseDecimal(std::string_view word, uint64_t& out) {
    // Eighteen nines still fit in 64 bits, so the sum below cannot overflow. On failure out keeps
    // its old value.
    if (word.empty() || word.size() > 18) return false;
    uint64_t value = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    out = value;
    return true;
}

bool ParseHexBytes(const std::vector<std::string_view>& words, size_t first, std::vector<uint8_t>& out,
                   std::string_view& badWord) {
    out.clear();
    if (first < words.size()) out.reserve(words.size() - first);
    for (size_t i = first; i < words.size(); ++i) {
        uint8_t byte;
        // On failure out keeps the bytes read before the bad word, and badWord views that word.
        if (!text::ParseHexByte(words[i], byte)) {
            badWord = words[i];
            return false;
        }
        out.push_back(byte);
    }
    return true;
}

}  // namespace qzdev::platform::sim
