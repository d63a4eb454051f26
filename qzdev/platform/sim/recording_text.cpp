#include "platform/sim/recording_text.h"

#include "text.h"

namespace qzdev::platform::sim {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string_view TrimSpace(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

std::vector<std::string_view> SplitWords(std::string_view text) {
    std::vector<std::string_view> words;
    SplitWords(text, words);
    return words;
}

void SplitWords(std::string_view text, std::vector<std::string_view>& words) {
    words.clear();
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsSpace(text[i])) ++i;
        const size_t start = i;
        while (i < text.size() && !IsSpace(text[i])) ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
}

bool ParseDecimal(std::string_view word, uint64_t& out) {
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
        if (!text::ParseHexByte(words[i], byte)) {
            badWord = words[i];
            return false;
        }
        out.push_back(byte);
    }
    return true;
}

}  // namespace qzdev::platform::sim
