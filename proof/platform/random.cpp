/*
 * Supplies random values from two sources: the kernel through getrandom, and a ChaCha20 keystream
 * expanded from a 32-byte seed. A generator starts with its block marked as used up, so the first
 * next_u32 calls refill, which runs the block function on the key and counter and rewinds the word
 * index. The other draws take their words through next_u32, so the same seed with the same
 * sequence of calls gives the same values. A rejected draw also uses up words, which shifts the
 * ones that follow.
 */
#include "proof/platform/random.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "proof/platform/fatal.h"

namespace platform::random {

void os_fill(std::span<uint8_t> out) {
  size_t done = 0;
  while (done < out.size()) {
    const ssize_t got = getrandom(out.data() + done, out.size() - done, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      fatal(std::string("Error: ") + std::strerror(errno));
    }
    done += static_cast<size_t>(got);
  }
}

uint64_t os_next_u64() {
  uint8_t bytes[8];
  os_fill(bytes);
  uint64_t v = 0;
  // Runs from the last byte down so that bytes[0] ends up lowest: 01 02 followed by zeros gives
  // 0x0201.
  for (int i = 7; i >= 0; --i) v = v << 8 | bytes[i];
  return v;
}

namespace {

constexpr std::array<uint32_t, 4> kSigma = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};  // "expand 32-byte k"
constexpr int kDoubleRounds = 10;

// n must lie in 1..31, because a shift by 32 is undefined for a 32-bit word.
constexpr uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

void quarter_round(std::array<uint32_t, kChaChaBlockWords>& s, int a, int b, int c, int d) {
  s[a] += s[b]; s[d] = rotl(s[d] ^ s[a], 16);
  s[c] += s[d]; s[b] = rotl(s[b] ^ s[c], 12);
  s[a] += s[b]; s[d] = rotl(s[d] ^ s[a], 8);
  s[c] += s[d]; s[b] = rotl(s[b] ^ s[c], 7);
}

}  // namespace

std::array<uint32_t, kChaChaBlockWords> chacha20_block(const std::array<uint32_t, kChaChaKeyWords>& key,
                                                       uint32_t counter,
                                                       const std::array<uint32_t, kChaChaNonceWords>& nonce) {
  std::array<uint32_t, kChaChaBlockWords> input{};
  std::copy(kSigma.begin(), kSigma.end(), input.begin());
  std::copy(key.begin(), key.end(), input.begin() + 4);
  input[12] = counter;
  std::copy(nonce.begin(), nonce.end(), input.begin() + 13);
  std::array<uint32_t, kChaChaBlockWords> s = input;
  for (int i = 0; i < kDoubleRounds; ++i) {
    // The first four calls mix the columns of the 4x4 state and the next four its diagonals, so
    // one pass is two rounds.
    quarter_round(s, 0, 4, 8, 12);
    quarter_round(s, 1, 5, 9, 13);
    quarter_round(s, 2, 6, 10, 14);
    quarter_round(s, 3, 7, 11, 15);
    quarter_round(s, 0, 5, 10, 15);
    quarter_round(s, 1, 6, 11, 12);
    quarter_round(s, 2, 7, 8, 13);
    quarter_round(s, 3, 4, 9, 14);
  }
  // Without this addition the rounds could be run backwards from the output to recover the key.
  for (size_t i = 0; i < kChaChaBlockWords; ++i) s[i] += input[i];
  return s;
}

ChaCha20Rng::ChaCha20Rng(const std::array<uint8_t, kChaChaSeedBytes>& seed) {
  for (size_t i = 0; i < kChaChaKeyWords; ++i) {
    key_[i] = static_cast<uint32_t>(seed[4 * i]) | static_cast<uint32_t>(seed[4 * i + 1]) << 8 |
              static_cast<uint32_t>(seed[4 * i + 2]) << 16 | static_cast<uint32_t>(seed[4 * i + 3]) << 24;
  }
}

ChaCha20Rng ChaCha20Rng::from_u64(uint64_t seed) {
  std::array<uint8_t, kChaChaSeedBytes> bytes{};
  for (size_t i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(seed >> (8 * i));
  return ChaCha20Rng(bytes);
}

void ChaCha20Rng::refill() {
  // Block 2^32 has counter word 0 and nonce word 1, so the stream does not repeat when the low
  // half wraps.
  block_ = chacha20_block(key_, static_cast<uint32_t>(block_counter_),
                          {static_cast<uint32_t>(block_counter_ >> 32), 0, 0});
  ++block_counter_;
  next_word_ = 0;
}

uint32_t ChaCha20Rng::next_u32() {
  if (next_word_ == kChaChaBlockWords) refill();
  return block_[next_word_++];
}

uint64_t ChaCha20Rng::next_u64() {
  // Drawn in its own statement because the operands of | have no fixed evaluation order, and the
  // halves could swap.
  const uint64_t lo = next_u32();
  return lo | static_cast<uint64_t>(next_u32()) << 32;
}

void ChaCha20Rng::fill_bytes(std::span<uint8_t> out) {
  size_t i = 0;
  while (i < out.size()) {
    const uint32_t w = next_u32();
    for (int b = 0; b < 4 && i < out.size(); ++b) out[i++] = static_cast<uint8_t>(w >> (8 * b));
  }
}

uint64_t uniform_below(ChaCha20Rng& rng, uint64_t bound) {
  // The largest multiple of bound that 64 bits hold is where accepted draws end.
  const uint64_t rejected = (0 - bound) % bound;  // 2^64 mod bound
  for (;;) {
    const uint64_t v = rng.next_u64();
    // For bound 10, rejected is 6, so the top six values are redrawn and the count left is a
    // multiple of 10. A power of two gives 0 and rejects nothing.
    if (v <= UINT64_MAX - rejected) return v % bound;
  }
}

void fill_uniform_i8(ChaCha20Rng& rng, int8_t lo, int8_t hi, std::span<uint8_t> out) {
  const unsigned span = static_cast<unsigned>(hi - lo) + 1;  // 1..256
  // For lo = -1 and hi = 1, span is 3 and accepted is 255, so only byte 255 is rejected.
  const unsigned accepted = 256 - 256 % span;                // bytes below this are unbiased
  size_t i = 0;
  // Whole words while four more bytes fit: each byte is written and kept only when
  // accepted, without a branch on the (random) outcome.
  while (i + 4 <= out.size()) {
    const uint32_t word = rng.next_u32();
    for (int b = 0; b < 4; ++b) {
      const unsigned byte = (word >> (8 * b)) & 0xFF;
      out[i] = static_cast<uint8_t>(lo + static_cast<int>(byte % span));
      // After a rejected byte i stays put, and the next byte written replaces the value.
      i += byte < accepted;
    }
  }
  // With fewer than four slots left, an unconditional write could pass the end, so the bound is
  // checked for each byte.
  while (i < out.size()) {
    const uint32_t word = rng.next_u32();
    for (int b = 0; b < 4 && i < out.size(); ++b) {
      const unsigned byte = (word >> (8 * b)) & 0xFF;
      if (byte < accepted) out[i++] = static_cast<uint8_t>(lo + static_cast<int>(byte % span));
    }
  }
}

double uniform_unit(ChaCha20Rng& rng) {
  constexpr int kMantissaBits = 53;
  // 53 bits convert to a double without rounding, so the largest result is 1 - 2^-53 and never 1.
  return static_cast<double>(rng.next_u64() >> (64 - kMantissaBits)) * 0x1.0p-53;
}

}  // namespace platform::random
