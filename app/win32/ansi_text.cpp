/*
 * Converts text between UTF-8 and the system's ANSI code page by way of UTF-16, since the Windows
 * calls convert a code page only to or from wide characters. Failure in either half gives an empty
 * string.
 */
#include "ansi_text.h"

#include <windows.h>

#include <climits>

namespace zephalchk {

namespace {

std::wstring Wide(UINT codePage, std::string_view text) {
    if (text.empty() || text.size() > INT_MAX) return {};
    const int size = static_cast<int>(text.size());
    // The first call only measures. With an explicit size no terminating null is counted, so the
    // result is exactly as long as the text.
    const int length = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string Narrow(UINT codePage, const std::wstring& wide) {
    if (wide.empty() || wide.size() > INT_MAX) return {};
    const int size = static_cast<int>(wide.size());
    const int length = WideCharToMultiByte(codePage, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return {};
    std::string narrow(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), size, narrow.data(), length, nullptr, nullptr);
    return narrow;
}

}  // namespace

std::string AnsiFromUtf8(std::string_view text) { return Narrow(CP_ACP, Wide(CP_UTF8, text)); }
std::string Utf8FromAnsi(std::string_view text) { return Narrow(CP_UTF8, Wide(CP_ACP, text)); }

}  // namespace zephalchk
