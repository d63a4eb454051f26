// Text between the dialog logic (UTF-8) and the ANSI calls of the Win32
// view (the system's 8-bit code page). A character the code page lacks
// becomes the code page's default character.
#pragma once

#include <string>
#include <string_view>

namespace zephalchk {

std::string AnsiFromUtf8(std::string_view text);
std::string Utf8FromAnsi(std::string_view text);

}  // namespace zephalchk
