// The panels take 8-bit text, one byte per display position; the toolkit
// speaks UTF-8. Latin-1 maps one onto the other character for character.
#pragma once

#include <string>
#include <string_view>

namespace zephalchk {

// One byte per character: characters U+0000 to U+00FF become that byte, any
// other character (and any byte that is not valid UTF-8) becomes '?', which
// a display shows as a blank position.
std::string Latin1FromUtf8(std::string_view utf8);

// Each byte as the character of the same number.
std::string Utf8FromLatin1(std::string_view latin1);

}  // namespace zephalchk
