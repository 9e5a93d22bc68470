// A 32-byte value as field elements and back, as the STARK's public inputs carry one:
// eight little-endian 32-bit words, word i being bytes 4i .. 4i + 3, one element each; the
// way back keeps the low 32 bits of each element's canonical value. Pure; thread-safe.
#pragma once

#include <array>
#include <span>

#include "proof/snark/field/goldilocks_field.h"
#include "proof/zk_pow/api/private_params.h"

namespace zk_pow::api::proof {

inline constexpr size_t kDigestWords = 8;
using DigestWords = std::array<snark_field::GoldilocksField, kDigestWords>;

DigestWords digest_words(const Digest32& digest);
Digest32 words_digest(std::span<const snark_field::GoldilocksField, kDigestWords> words);

}  // namespace zk_pow::api::proof
