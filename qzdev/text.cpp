#include "text.h"

namespace qzdev::text {

namespace {

constexpr char kLowerDigits[] = "0123456789abcdef";
constexpr char kUpperDigits[] = "0123456789ABCDEF";

const char* DigitsOf(HexCase letters) { return letters == HexCase::Upper ? kUpperDigits : kLowerDigits; }

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string_view WithoutByteOrderMark(std::string_view text) {
    constexpr std::string_view kMark = "\xEF\xBB\xBF";
    if (text.substr(0, kMark.size()) == kMark) text.remove_prefix(kMark.size());
    return text;
}

std::string_view WithoutHexPrefix(std::string_view word) {
    if (word.size() >= 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) word.remove_prefix(2);
    return word;
}

bool ParseHexDigits(std::string_view word, size_t maxDigits, uint32_t& out) {
    if (word.empty() || word.size() > maxDigits || word.size() > 8) return false;
    uint32_t value = 0;
    for (const char c : word) {
        const int digit = HexDigitValue(c);
        if (digit < 0) return false;
        value = (value << 4) | static_cast<uint32_t>(digit);
    }
    out = value;
    return true;
}

bool DecodeHexWords(std::string_view text, size_t maxBytes, std::vector<uint8_t>& bytes, HexTextFault& fault) {
    auto separates = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\n' || c == ',';
    };
    size_t i = 0;
    while (i < text.size()) {
        if (separates(text[i])) {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < text.size() && !separates(text[i])) ++i;
        const std::string_view whole = text.substr(start, i - start);
        const std::string_view digits = WithoutHexPrefix(whole);
        const bool prefixed = digits.size() != whole.size();
        const size_t digitsAt = start + (whole.size() - digits.size());
        for (size_t d = 0; d < digits.size(); ++d) {
            if (HexDigitValue(digits[d]) < 0) {
                fault = {digitsAt + d, "'" + Excerpt(digits.substr(d, 1)) + "' is not a hex digit"};
                return false;
            }
        }
        if (digits.empty() || (digits.size() % 2 != 0 && !(prefixed && digits.size() == 1))) {
            fault = {start, "'" + Excerpt(whole) + "' is not a whole number of hex bytes"};
            return false;
        }
        if (bytes.size() + (digits.size() + 1) / 2 > maxBytes) {
            fault = {start, "more than " + std::to_string(maxBytes) + " bytes"};
            return false;
        }
        if (digits.size() == 1) {
            bytes.push_back(static_cast<uint8_t>(HexDigitValue(digits[0])));
            continue;
        }
        for (size_t d = 0; d < digits.size(); d += 2) {
            bytes.push_back(static_cast<uint8_t>(HexDigitValue(digits[d]) << 4 | HexDigitValue(digits[d + 1])));
        }
    }
    return true;
}

void AppendHexBytes(std::string& out, std::span<const uint8_t> bytes, HexCase letters) {
    const char* digits = DigitsOf(letters);
    out.reserve(out.size() + 3 * bytes.size());
    for (const uint8_t b : bytes) {
        out += ' ';
        out += digits[b >> 4];
        out += digits[b & 0x0F];
    }
}

std::string HexNumber(uint32_t value, size_t digits, HexCase letters) {
    const char* table = DigitsOf(letters);
    if (digits == 0) digits = 1;
    if (digits > 8) digits = 8;
    std::string out(digits, '0');
    for (size_t i = digits; i-- > 0; value >>= 4) out[i] = table[value & 0x0F];
    return out;
}

std::string UpperCasedAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = UpperAscii(c);
    return out;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    }
    return true;
}

std::string EscapedControlBytes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\n': out += "\\n"; continue;
        case '\t': out += "\\t"; continue;
        case '\r': out += "\\r"; continue;
        default: break;
        }
        if (byte < 0x20 || byte == 0x7F) {
            out += "\\x";
            out += kLowerDigits[byte >> 4];
            out += kLowerDigits[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

std::string Excerpt(std::string_view text, size_t limit) {
    if (text.size() <= limit) return EscapedControlBytes(text);
    return EscapedControlBytes(text.substr(0, limit)) + "...";
}

}  // namespace qzdev::text
