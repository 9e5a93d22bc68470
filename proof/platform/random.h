// Randomness of the proof stack: operating-system bytes, and a seeded ChaCha20 generator
// for reproducible streams. The system calls are thread-safe; a ChaCha20Rng object is
// used by one thread at a time (copy it to fork the stream).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace platform::random {

// Fills `out` from the operating system's generator (getrandom(2), short reads and
// interruptions retried). A failure stops with "Error: " and the system's text.
void os_fill(std::span<uint8_t> out);

// One little-endian 64-bit word of operating-system randomness.
uint64_t os_next_u64();

inline constexpr size_t kChaChaKeyWords = 8;
inline constexpr size_t kChaChaNonceWords = 3;
inline constexpr size_t kChaChaBlockWords = 16;
inline constexpr size_t kChaChaSeedBytes = 32;

// The ChaCha20 block function: 20 rounds over the constants, the 256-bit key, the
// 32-bit block counter and the 96-bit nonce, with the input added back.
std::array<uint32_t, kChaChaBlockWords> chacha20_block(
    const std::array<uint32_t, kChaChaKeyWords>& key, uint32_t counter,
    const std::array<uint32_t, kChaChaNonceWords>& nonce);

// A deterministic stream from a 32-byte seed: the seed is the key (little-endian words),
// block i is the block function with the 64-bit counter i spread over the counter word
// and the first nonce word, the rest of the nonce zero. Words are handed out in block
// order; a 64-bit draw takes two words, the first as its low half.
class ChaCha20Rng {
 public:
  explicit ChaCha20Rng(const std::array<uint8_t, kChaChaSeedBytes>& seed);
  // The seed whose first 8 bytes are `seed` little-endian, the rest zero.
  static ChaCha20Rng from_u64(uint64_t seed);

  uint32_t next_u32();
  uint64_t next_u64();
  // Bytes are the little-endian bytes of successive words; a partly used word is dropped.
  void fill_bytes(std::span<uint8_t> out);

 private:
  void refill();

  std::array<uint32_t, kChaChaKeyWords> key_{};
  uint64_t block_counter_ = 0;
  std::array<uint32_t, kChaChaBlockWords> block_{};
  size_t next_word_ = kChaChaBlockWords;
};

// Uniform draws from a generator. Each rejects the draws that would favour some
// values over others, so every value of the range is equally likely.
// A value in [0, bound); bound > 0.
uint64_t uniform_below(ChaCha20Rng& rng, uint64_t bound);
// Signed bytes in [lo, hi] (lo <= hi), stored as their two's-complement patterns,
// filled in order from the generator's bytes.
void fill_uniform_i8(ChaCha20Rng& rng, int8_t lo, int8_t hi, std::span<uint8_t> out);
// A double in [0, 1): 53 random bits over 2^53.
double uniform_unit(ChaCha20Rng& rng);

}  // namespace platform::random
