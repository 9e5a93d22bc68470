// The BLAKE3 permutation through the library's raw compressions: the 96-byte message is
// one chunk of two blocks, and each 64-byte output block of its root is one compression.
#include "proof/snark/snark/hash/blake3_perm.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "proof/platform/blake3_raw.h"

namespace snark::hash {
namespace {

constexpr size_t kStateBytes = 8 * SPONGE_WIDTH;  // 96
constexpr size_t kFirstBlockBytes = platform::blake3_raw::kBlockBytes;
constexpr size_t kLastBlockBytes = kStateBytes - kFirstBlockBytes;  // 32
// Elements encoded per hasher update of hash_no_pad.
constexpr size_t kEncodeBatch = 64;

// Words move as little-endian bytes by plain copies: the targets are little-endian.
static_assert(std::endian::native == std::endian::little);

void put_canonical(GoldilocksField x, uint8_t* out) {
  const uint64_t w = x.to_canonical_u64();
  std::memcpy(out, &w, sizeof w);
}

// Overwrites `out` with the leading slots read from the BLAKE3 output stream of `state`.
void squeeze_xof(const std::array<GoldilocksField, SPONGE_WIDTH>& state, std::span<GoldilocksField> out) {
  std::array<uint8_t, kStateBytes> message;
  for (size_t i = 0; i < SPONGE_WIDTH; ++i) put_canonical(state[i], &message[8 * i]);
  uint32_t cv[8];
  std::memcpy(cv, IV, sizeof cv);
  blake3_compress_in_place(cv, message.data(), kFirstBlockBytes, 0, CHUNK_START);
  std::array<uint8_t, kFirstBlockBytes> last{};
  std::copy_n(message.begin() + kFirstBlockBytes, kLastBlockBytes, last.begin());
  size_t filled = 0;
  for (uint64_t output_block = 0; filled < out.size(); ++output_block) {
    std::array<uint8_t, kBlake3BlockBytes> block;
    blake3_compress_xof(cv, last.data(), kLastBlockBytes, output_block, CHUNK_END | ROOT, block.data());
    filled = fill_slots_from_block(block, out, filled);
  }
}

}  // namespace

size_t fill_slots_from_block(std::span<const uint8_t, kBlake3BlockBytes> block, std::span<GoldilocksField> slots,
                             size_t filled) {
  for (size_t w = 0; w < kBlake3BlockBytes / 8 && filled < slots.size(); ++w) {
    uint64_t word = 0;
    std::memcpy(&word, block.data() + 8 * w, sizeof word);
    if (word < GoldilocksField::ORDER) slots[filled++] = GoldilocksField{word};
  }
  return filled;
}

void Blake3Permutation::permute() {
  const auto input = state_;
  squeeze_xof(input, state_);
}

void Blake3Permutation::permute_n() {
  const auto input = state_;
  squeeze_xof(input, std::span<GoldilocksField>(state_.data(), RATE));
}

Blake3Hash::Hash Blake3Hash::hash_no_pad(std::span<const GoldilocksField> inputs) {
  blake3_hasher hasher;
  blake3_hasher_init(&hasher);
  std::array<uint8_t, 8 * kEncodeBatch> bytes;
  for (size_t start = 0; start < inputs.size(); start += kEncodeBatch) {
    const size_t n = std::min(kEncodeBatch, inputs.size() - start);
    for (size_t i = 0; i < n; ++i) put_canonical(inputs[start + i], &bytes[8 * i]);
    blake3_hasher_update(&hasher, bytes.data(), 8 * n);
  }
  std::array<uint8_t, BLAKE3_OUT_LEN> out;
  blake3_hasher_finalize(&hasher, out.data(), out.size());
  return Hash::from_bytes(std::span<const uint8_t>(out.data(), HASH_SIZE));
}

// 54 bytes fit one block: a single compression of a one-block root chunk.
Blake3Hash::Hash Blake3Hash::two_to_one(const Hash& left, const Hash& right) {
  std::array<uint8_t, platform::blake3_raw::kBlockBytes> block{};
  std::copy(left.bytes.begin(), left.bytes.end(), block.begin());
  std::copy(right.bytes.begin(), right.bytes.end(), block.begin() + HASH_SIZE);
  uint32_t cv[8];
  std::memcpy(cv, IV, sizeof cv);
  blake3_compress_in_place(cv, block.data(), 2 * HASH_SIZE, 0, CHUNK_START | CHUNK_END | ROOT);
  std::array<uint8_t, platform::blake3_raw::kOutBytes> out;
  platform::blake3_raw::store_words(cv, out.data());
  return Hash::from_bytes(std::span<const uint8_t>(out.data(), HASH_SIZE));
}

}  // namespace snark::hash
