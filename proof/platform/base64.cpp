// Base64 with the standard alphabet and canonical padding.
#include "proof/platform/base64.h"

#include <array>

namespace platform::base64 {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';
constexpr uint8_t kInvalid = 0xFF;

constexpr std::array<uint8_t, 256> make_decode_table() {
  std::array<uint8_t, 256> table{};
  for (auto& v : table) v = kInvalid;
  for (uint8_t i = 0; i < 64; ++i) table[static_cast<uint8_t>(kAlphabet[i])] = i;
  return table;
}
constexpr std::array<uint8_t, 256> kDecode = make_decode_table();

std::string symbol_text(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u >= 0x20 && u < 0x7F) return std::string("'") + c + "'";
  return "byte " + std::to_string(u);
}

Error invalid_symbol(size_t offset, char c) {
  return Error("Invalid symbol " + symbol_text(c) + ", offset " + std::to_string(offset) + ".");
}

}  // namespace

size_t encoded_length(size_t len) { return (len + 2) / 3 * 4; }

std::string encode(const uint8_t* data, size_t len) {
  std::string out;
  out.resize(encoded_length(len));
  size_t o = 0;
  size_t i = 0;
  for (; i + 3 <= len; i += 3) {
    const uint32_t v = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8) | data[i + 2];
    out[o++] = kAlphabet[(v >> 18) & 63];
    out[o++] = kAlphabet[(v >> 12) & 63];
    out[o++] = kAlphabet[(v >> 6) & 63];
    out[o++] = kAlphabet[v & 63];
  }
  const size_t rest = len - i;
  if (rest > 0) {
    uint32_t v = uint32_t{data[i]} << 16;
    if (rest == 2) v |= uint32_t{data[i + 1]} << 8;
    out[o++] = kAlphabet[(v >> 18) & 63];
    out[o++] = kAlphabet[(v >> 12) & 63];
    out[o++] = rest == 2 ? kAlphabet[(v >> 6) & 63] : kPad;
    out[o++] = kPad;
  }
  return out;
}

Result<std::vector<uint8_t>> decode_strict(std::string_view text) {
  const size_t len = text.size();
  // Padding may only be the last one or two characters.
  size_t pad = 0;
  while (pad < 2 && pad < len && text[len - 1 - pad] == kPad) ++pad;
  const size_t body = len - pad;
  for (size_t i = 0; i < body; ++i) {
    if (text[i] == kPad) return Error("Invalid padding");
    if (kDecode[static_cast<uint8_t>(text[i])] == kInvalid) return invalid_symbol(i, text[i]);
  }
  if (body % 4 == 1) return Error("Encoded text cannot have a 6-bit remainder.");
  // Canonical padding: the whole text is a multiple of 4 and carries exactly
  // the "=" that the length of its symbols needs.
  const size_t needed_pad = (4 - body % 4) % 4;
  if (len % 4 != 0 || pad != needed_pad) return Error("Invalid padding");

  std::vector<uint8_t> out;
  out.reserve(body / 4 * 3 + 2);
  uint32_t acc = 0;
  int bits = 0;
  for (size_t i = 0; i < body; ++i) {
    acc = (acc << 6) | kDecode[static_cast<uint8_t>(text[i])];
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<uint8_t>(acc >> bits));
    }
  }
  // The spare low bits of the last symbol must be zero, so one text has one meaning.
  if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) {
    return Error("Invalid last symbol " + symbol_text(text[body - 1]) + ", offset " +
                 std::to_string(body - 1) + ".");
  }
  return out;
}

}  // namespace platform::base64
