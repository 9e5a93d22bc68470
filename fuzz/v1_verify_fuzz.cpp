// libFuzzer target: the byte-level v1 verifier (verify_v1) on a header, public data and
// proof data cut from the input, against an empty v1 cache. Every decoder and the whole
// preparation (limits, the jackpot test, compile, stage parameters, zeta, commitment, the
// preprocessed columns) run on what passes them, up to the cache miss; nothing may crash,
// hang or allocate beyond the input's size, and no input may verify, for there is no
// circuit to verify with.
//
// Input: 76 header bytes, the public data's length (u16 little-endian), the public data,
// then the proof data; the length's top bit asks for the easiest nbits override. The seed in
// fuzz/corpus/v1_verify_fuzz is a real proof of the reference miner's small share
// (bench_zk_prove_verify writes its parts).
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>

#include "proof/zk_pow/v1/verify_v1.h"

namespace {

constexpr size_t kHeaderBytes = 76;
constexpr size_t kLengthBytes = 2;
constexpr uint16_t kOverrideBit = 0x8000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const zk_pow::v1::circuit::pearl_circuit::PearlCircuitCache empty;
  if (size < kHeaderBytes + kLengthBytes) return 0;
  const std::span<const uint8_t> input(data, size);
  const uint16_t field = static_cast<uint16_t>(input[kHeaderBytes] | input[kHeaderBytes + 1] << 8);
  const size_t public_len = field & ~kOverrideBit;
  const std::span<const uint8_t> rest = input.subspan(kHeaderBytes + kLengthBytes);
  if (public_len > rest.size()) return 0;
  const std::optional<uint32_t> nbits =
      (field & kOverrideBit) ? std::optional<uint32_t>(0x207FFFFF) : std::nullopt;
  const platform::Status status = zk_pow::v1::verify_v1(input.first(kHeaderBytes), rest.first(public_len),
                                                        rest.subspan(public_len), empty, nbits);
  if (status.ok()) std::abort();
  return 0;
}
