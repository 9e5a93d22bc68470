// Standard Base64 (alphabet A-Z a-z 0-9 + /, "=" padding, no line breaks): an
// encoder and a strict decoder that accepts only the canonical padded form.
// Pure functions; safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "proof/platform/error.h"

namespace platform::base64 {

// Characters of the padded text for `len` input bytes: 4 * ceil(len / 3).
size_t encoded_length(size_t len);

std::string encode(const uint8_t* data, size_t len);
inline std::string encode(const std::vector<uint8_t>& data) { return encode(data.data(), data.size()); }

// Decodes canonical padded Base64: the length a multiple of 4, "=" only as the
// last one or two characters and exactly as many as the length needs, and no set
// bits in the unused low bits of the last symbol. Anything else is an error.
Result<std::vector<uint8_t>> decode_strict(std::string_view text);

}  // namespace platform::base64
