// The legacy trace of one share: the current version's trace generation over the legacy
// layout, row program and preprocessing (1330 columns, 40 public inputs, no routing),
// and its tile reader addressed by a dword id. The trace is returned with its public
// inputs: job key, d2, hash_a, hash_b and the jackpot hash of row expected_num_rows − 1.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "proof/platform/error.h"
#include "proof/snark/snark/util/timing.h"
#include "proof/snark/stark/lookup.h"
#include "proof/zk_pow/circuit/chip/blake3/program.h"
#include "proof/zk_pow/circuit/chip/matmul/trace.h"
#include "proof/zk_pow/circuit/pearl_preprocess.h"
#include "proof/zk_pow/circuit/pearl_preprocess_v1.h"
#include "proof/zk_pow/circuit/pearl_stark_config.h"
#include "proof/zk_pow/circuit/pearl_trace.h"
#include "proof/zk_pow/v1/api/proof_utils.h"
#include "proof/zk_pow/v1/circuit/pearl_layout.h"

namespace zk_pow::v1::circuit::pearl_trace {

namespace cur = zk_pow::circuit::pearl_trace;
using Rules = zk_pow::circuit::pearl_preprocess_v1::PreprocessRules;
using Config = zk_pow::circuit::pearl_stark::PearlStarkConfigOf<Rules::Program>;
using Row = cur::RowOf<pearl_layout::PearlLayout>;
using PublicInputs = cur::PublicInputsOf<pearl_layout::PearlLayout>;
using PearlTrace = cur::PearlTraceOf<pearl_layout::PearlLayout>;
using Accumulators = zk_pow::circuit::chip::matmul::Accumulators;
using cur::RandomSource;

// Bytes [o, o + 16) of row x, then of row x + 1, of side m (0 A, 1 B^T); a missing row or
// a short one stops.
inline std::array<int8_t, 32> read_tile(const zk_pow::circuit::pearl_noise::MMSlice& strips,
                                        const zk_pow::circuit::chip::blake3::MatDwordId& at) {
  return zk_pow::circuit::pearl_preprocess::read_tile(strips, {at.row, at.offset, at.matrix_id});
}

// The private parameters against the compiled ones, as error values with the texts of the
// trace generator's preconditions: the tile shape, "s_a must have h strips", "s_b must
// have w strips", "strips has length=… but should be …" (A first), then the external
// lists against the program's slot counts. What the drivers run before anything else.
platform::Status check_private_shapes(const api::proof::CompiledPublicParams& compiled,
                                      const api::proof::PrivateProofParams& priv);

// The whole trace: preprocessing (its error, such as the noise's refusal of a rank that is
// no power of two, as a value), the row loop from `acc_seed`, the jackpot and BLAKE3
// columns, the blinding, the lookup frequencies and the public inputs.
platform::Result<PearlTrace> generate_trace(const Accumulators& acc_seed, const Config& config,
                                            std::span<const stark::lookup::Lookup> lookups,
                                            const api::proof::PublicProofParams& pub,
                                            api::proof::PrivateProofParams priv, snark::util::TimingTree& timing,
                                            const RandomSource& random = RandomSource::os());

// The lookup frequencies alone, over legacy rows.
void fill_lookup_table_frequencies(std::span<Row> trace, std::span<const stark::lookup::Lookup> lookups);

}  // namespace zk_pow::v1::circuit::pearl_trace
