/*
 * Checks UTF-8 one sequence at a time, reporting the first fault with its index, and trims white
 * space by decoding code points inward from both ends. The decoders used for trimming do no checks
 * of their own, so text must be known to be valid before it reaches trim_white_space.
 */
#include "proof/platform/utf8.h"

#include <cstdint>

namespace platform::utf8 {

namespace {

bool is_continuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// Zero marks a byte that cannot lead a multi-byte sequence: continuation bytes, C0 and C1
// (overlong forms only), and F5 upwards (above U+10FFFF). ASCII also gives 0, so callers handle it
// first.
size_t sequence_width(uint8_t first) {
  if (first >= 0xC2 && first <= 0xDF) return 2;
  if (first >= 0xE0 && first <= 0xEF) return 3;
  if (first >= 0xF0 && first <= 0xF4) return 4;
  return 0;
}

// Whether the second byte of a 3- or 4-byte sequence is allowed after `first`
// (no overlong forms, no surrogates, nothing above U+10FFFF).
bool second_byte_ok(uint8_t first, uint8_t second) {
  switch (first) {
    case 0xE0: return second >= 0xA0 && second <= 0xBF;
    case 0xED: return second >= 0x80 && second <= 0x9F;
    case 0xF0: return second >= 0x90 && second <= 0xBF;
    case 0xF4: return second >= 0x80 && second <= 0x8F;
    default: return is_continuation(second);
  }
}

std::string invalid(size_t bytes, size_t index) {
  return "invalid utf-8 sequence of " + std::to_string(bytes) + " bytes from index " + std::to_string(index);
}

std::string incomplete(size_t index) { return "incomplete utf-8 byte sequence from index " + std::to_string(index); }

// The code point that ends at `end` (exclusive) of valid text, and where it starts.
char32_t last_code_point(std::string_view text, size_t end, size_t* start) {
  // end must be above 0, or this wraps.
  size_t i = end - 1;
  while (i > 0 && is_continuation(static_cast<uint8_t>(text[i]))) --i;
  *start = i;
  const auto* p = reinterpret_cast<const uint8_t*>(text.data()) + i;
  const size_t width = end - i;
  if (width == 1) return p[0];
  // Keeps the payload bits of the lead byte. For E2 80 89 the width is 3 and the mask 0x0F, so c
  // goes 0x2, 0x80, 0x2009.
  char32_t c = p[0] & (0xFF >> (width + 1));
  for (size_t k = 1; k < width; ++k) c = (c << 6) | (p[k] & 0x3F);
  return c;
}

char32_t first_code_point(std::string_view text, size_t begin, size_t* next) {
  const auto* p = reinterpret_cast<const uint8_t*>(text.data()) + begin;
  const size_t width = p[0] < 0x80 ? 1 : sequence_width(p[0]);
  *next = begin + width;
  if (width == 1) return p[0];
  char32_t c = p[0] & (0xFF >> (width + 1));
  for (size_t k = 1; k < width; ++k) c = (c << 6) | (p[k] & 0x3F);
  return c;
}

}  // namespace

std::optional<std::string> validation_error(std::string_view bytes) {
  const auto* v = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t len = bytes.size();
  size_t i = 0;
  while (i < len) {
    const size_t start = i;
    const uint8_t first = v[i];
    if (first < 0x80) {
      ++i;
      continue;
    }
    const size_t width = sequence_width(first);
    if (width == 0) return invalid(1, start);
    // Tested before the second byte is read; input that stops after a possible lead byte counts as
    // incomplete, not invalid.
    if (i + 1 >= len) return incomplete(start);
    if (width == 2 ? !is_continuation(v[i + 1]) : !second_byte_ok(first, v[i + 1])) return invalid(1, start);
    for (size_t k = 2; k < width; ++k) {
      if (i + k >= len) return incomplete(start);
      // The k bytes before this one formed a good prefix, so E2 80 41 reports 2 bytes.
      if (!is_continuation(v[i + k])) return invalid(k, start);
    }
    i += width;
  }
  return std::nullopt;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end) {
    size_t next = begin;
    if (!is_white_space(first_code_point(text, begin, &next))) break;
    begin = next;
  }
  // For text that is all white space begin has already met end, so this loop is skipped and the
  // result is empty. Otherwise the code point at begin is not white space and stops the walk.
  while (end > begin) {
    size_t start = end;
    if (!is_white_space(last_code_point(text, end, &start))) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace platform::utf8
