// UTF-8 validation with the standard decoder's error descriptions, and trimming
// of Unicode White_Space at both ends of valid text. Pure functions; thread-safe.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform::utf8 {

// None for valid UTF-8; else "invalid utf-8 sequence of N bytes from index I" or
// "incomplete utf-8 byte sequence from index I".
std::optional<std::string> validation_error(std::string_view bytes);

// Whether a code point has the Unicode White_Space property.
bool is_white_space(char32_t c);

// Valid UTF-8 text without its leading and trailing White_Space.
std::string_view trim_white_space(std::string_view text);

}  // namespace platform::utf8
