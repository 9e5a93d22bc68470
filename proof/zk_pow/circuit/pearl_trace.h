// Trace generation of the pearl STARK for one share: every chip's columns of every row
// (one contiguous row-major allocation), the preprocessed columns copied in, three rows
// of input bytes blinded with fresh randomness, the lookup multiplicities, and the
// public inputs. The private parameters are checked against the compiled ones first and
// refused with an error value; past that check, a failing index is a programming error
// and stops. Runs on the calling thread, with parallel loops on the proof library's pool.
//
// One code for both versions: the *_of templates take the version's preprocessing rules
// (its layout, row program and records; instantiated for both in pearl_trace.cpp), the
// plain names are the current version's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "proof/platform/error.h"
#include "proof/platform/random.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/snark/util/timing.h"
#include "proof/zk_pow/api/private_params.h"
#include "proof/zk_pow/api/public_params.h"
#include "proof/zk_pow/circuit/chip/matmul/trace.h"
#include "proof/snark/stark/lookup.h"
#include "proof/zk_pow/circuit/pearl_layout.h"
#include "proof/zk_pow/circuit/pearl_layout_v1.h"
#include "proof/zk_pow/circuit/pearl_preprocess.h"
#include "proof/zk_pow/circuit/pearl_preprocess_v1.h"
#include "proof/zk_pow/circuit/pearl_stark.h"
#include "proof/zk_pow/circuit/pearl_stark_config.h"
#include "proof/zk_pow/circuit/utils/trace_utils.h"

namespace zk_pow::circuit::pearl_trace {

using pearl_layout::PearlLayout;
using snark_field::GoldilocksField;

template <class Layout>
using RowOf = std::array<GoldilocksField, Layout::kNumColumns>;
template <class Layout>
using PublicInputsOf = std::array<GoldilocksField, Layout::kNumPublicInputs>;
using Row = RowOf<PearlLayout>;
using PublicInputs = PublicInputsOf<PearlLayout>;
static_assert(sizeof(Row) == PearlLayout::kNumColumns * sizeof(GoldilocksField), "rows are packed cells");

// Blinding: 24 random bytes in the input chip's unsigned-byte columns of rows R − 8 .. R − 6.
inline constexpr size_t kBlindingRows = 3;
inline constexpr size_t kBlindingRowsBeforeEnd = 8;
inline constexpr size_t kBlindingCells = kBlindingRows * 8;
inline constexpr size_t kBlindingBytes = 8 * kBlindingCells;

template <class Layout>
struct PearlTraceOf {
  std::vector<RowOf<Layout>> trace;
  PublicInputsOf<Layout> public_inputs{};

  // All cells, row-major.
  utils::trace_utils::TraceView view() {
    return {std::span<GoldilocksField>(trace.empty() ? nullptr : trace.front().data(),
                                       trace.size() * Layout::kNumColumns),
            Layout::kNumColumns};
  }
};
using PearlTrace = PearlTraceOf<PearlLayout>;

// The public parameters' digests that enter the public inputs: hash_a, hash_b and, with
// the mixture-of-experts data of a version that binds it, the routing hash.
struct PublicHashes {
  api::proof::Digest32 hash_a{};
  api::proof::Digest32 hash_b{};
  std::optional<api::proof::Digest32> routing;

  static PublicHashes of(const api::proof::PublicProofParams& pub);
};

// Where the blinding randomness comes from: the operating system by default; tests pass
// a seeded stream. fill_bytes gives the 192 bytes, next_u64 the redraws of the rare word
// at or above p.
struct RandomSource {
  std::function<void(std::span<uint8_t>)> fill_bytes;
  std::function<uint64_t()> next_u64;

  static RandomSource os();
  // One ChaCha20 stream behind both functions.
  static RandomSource from_rng(platform::random::ChaCha20Rng rng);
};

// The private parameters fit the compiled ones: the tile shape, h strips of s_a and w of
// s_b, each ℓ = k − k mod rank bytes (s_a first), the external messages and chaining
// values the program reads, and its routing strips of 64 bytes each. Checked before any
// strip is read; the first misfit is the error.
platform::Status check_private_shapes(const api::proof::CompiledPublicParams& compiled,
                                      const api::proof::PrivateProofParams& priv);
// The same for a version; one without routing has no routing strips to check.
template <class Rules>
platform::Status check_private_shapes_of(const api::proof::CompiledPublicParams& compiled,
                                         const api::proof::PrivateProofParams& priv);

// One matmul tile of the opened strips (two strips by 16 bytes).
using pearl_preprocess::read_tile;

// The 48 public inputs: job key, compiled commitment hash, hash_a, hash_b, the routing
// hash (zeros without MoE data), then the canonical low 32 bits of the XOR outputs of
// `last_program_row` (row R − 1, the jackpot hash), eight words each.
PublicInputs public_inputs(const api::proof::CompiledPublicParams& compiled, const api::proof::PublicProofParams& pub,
                           const Row& last_program_row);
// A version's public inputs at its layout's offsets: the same digests (the routing hash
// where the layout has its slot), then the jackpot hash from `last_program_row`.
template <class Layout>
PublicInputsOf<Layout> public_inputs_of(const api::proof::CompiledPublicParams& compiled, const PublicHashes& hashes,
                                        const RowOf<Layout>& last_program_row);

// The timing scopes of trace generation.
inline constexpr const char* kPreprocessingScope = "generate preprocessed columns";
inline constexpr const char* kRowLoopScope = "fill rows";
inline constexpr const char* kJackpotScope = "fill jackpot columns";
inline constexpr const char* kBlake3Scope = "fill BLAKE3 columns";
inline constexpr const char* kFrequenciesScope = "fill lookup multiplicities";

// Every column of every row but the lookup multiplicities (steps up to the blinding),
// and the public inputs. The accumulators are the matmul filler's starting state.
platform::Result<PearlTrace> build_trace(const pearl_stark::PearlStarkConfig& config,
                                         chip::matmul::Accumulators accumulators,
                                         const api::proof::PublicProofParams& pub, api::proof::PrivateProofParams priv,
                                         const RandomSource& random, snark::util::TimingTree& timing);
// The same for a version. A failing preprocessing (the noise of a rank that is no power
// of two, on a road without the parameter limits) is returned as its error value.
template <class Rules>
platform::Result<PearlTraceOf<typename Rules::Layout>> build_trace_of(
    const pearl_stark::PearlStarkConfigOf<typename Rules::Program>& config, chip::matmul::Accumulators accumulators,
    const PublicHashes& hashes, api::proof::PrivateProofParams priv, const RandomSource& random,
    snark::util::TimingTree& timing);

// The logUp multiplicities of every lookup, written into their frequency columns: each
// looking value whose filter is exactly 1 counts once on the last row of the table that
// holds it (a value outside the table counts nowhere). Only the columns the lookups read
// are copied out of the rows. A frequency that is not a single column stops with
// "Frequency column should be a single column"; a column past the row stops.
template <class Layout>
void fill_lookup_table_frequencies_of(std::span<RowOf<Layout>> trace, std::span<const stark::lookup::Lookup> lookups);
inline void fill_lookup_table_frequencies(std::span<Row> trace, std::span<const stark::lookup::Lookup> lookups) {
  fill_lookup_table_frequencies_of<PearlLayout>(trace, lookups);
}

// The whole trace of one share and its 48 public inputs: build_trace, then the lookup
// multiplicities. The stark must carry its configuration (a programming error
// otherwise); `lookups` are its lookups.
platform::Result<PearlTrace> generate_trace(chip::matmul::Accumulators accumulators,
                                            const pearl_stark::PearlStark& stark,
                                            std::span<const stark::lookup::Lookup> lookups,
                                            const api::proof::PublicProofParams& pub,
                                            api::proof::PrivateProofParams priv, snark::util::TimingTree& timing,
                                            const RandomSource& random = RandomSource::os());
// The same for a version, over its configuration.
template <class Rules>
platform::Result<PearlTraceOf<typename Rules::Layout>> generate_trace_of(
    chip::matmul::Accumulators accumulators, const pearl_stark::PearlStarkConfigOf<typename Rules::Program>& config,
    std::span<const stark::lookup::Lookup> lookups, const PublicHashes& hashes, api::proof::PrivateProofParams priv,
    snark::util::TimingTree& timing, const RandomSource& random);

}  // namespace zk_pow::circuit::pearl_trace
