// libFuzzer target: pool messages and hex texts of any shape must never crash
// the JSON scanners or the hex and target conversions, and their results keep
// their promises (bounded positions, terminated buffers, exact round trips).
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/lx_target.h"
#include "host/lx_util.h"

namespace {
void check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // First byte: key length; then the key; the rest is the message text.
  const size_t key_len = std::min<size_t>(1 + data[0] % 12, size - 1);
  std::string key(reinterpret_cast<const char*>(data + 1), key_len);
  std::string text(reinterpret_cast<const char*>(data + 1 + key_len), size - 1 - key_len);
  key = key.c_str();    // stop at an embedded NUL, as C callers see it
  text = text.c_str();

  if (const char* v = lx_json_value(text.c_str(), key.c_str()))
    check(v >= text.c_str() && v <= text.c_str() + text.size());
  for (int cap : {1, 2, 8, 64, 512}) {
    char out[512];
    std::memset(out, 'Z', sizeof out);
    const int ok = lx_json_str(text.c_str(), key.c_str(), out, cap);
    const size_t len = strnlen(out, sizeof out);
    check(len < static_cast<size_t>(cap));
    if (!ok) check(len == 0);
  }
  (void)lx_json_num(text.c_str(), key.c_str());

  uint8_t bytes[64];
  const int n = lx_hex_to_bytes(text.c_str(), bytes, sizeof bytes);
  check(n >= 0 && n <= static_cast<int>(sizeof bytes));
  if (n > 0) {
    char back[2 * sizeof bytes + 1];
    lx_bin_to_hex(bytes, static_cast<size_t>(n), back);
    for (size_t i = 0; i < text.size(); ++i)
      check(back[i] == std::tolower(static_cast<unsigned char>(text[i])));
  }
  uint32_t words[kTargetWords] = {0};
  if (lx_be_target_hex_to_le_words(text.c_str(), words)) {
    char back[kTargetHexDigits + 1];
    lx_le_words_to_be_target_hex(words, back);
    for (int i = 0; i < kTargetHexDigits; ++i)
      check(back[i] == std::tolower(static_cast<unsigned char>(text[i])));
  }
  return 0;
}
