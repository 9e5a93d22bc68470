// The legacy STARK: the shared pearl STARK over the legacy chip set and row program (1330
// columns, 40 public inputs, constraint degree 3, preprocessed columns 11, 61, 89, 1187,
// the fifteen lookups of the legacy layout), with the matmul filler's starting
// accumulators and trace generation from the v1 parameters. Its configuration is built
// from the v1 public parameters (compile, structure_proof, the three row vectors); the
// constraints and lookups do not read it. The framework's operations are instantiated for
// it once (pearl_stark.cpp). Values are read-only and shared between threads.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "proof/platform/error.h"
#include "proof/snark/snark/util/timing.h"
#include "proof/snark/stark/air.h"
#include "proof/snark/stark/air_instances.h"
#include "proof/snark/stark/config.h"
#include "proof/snark/stark/lookup.h"
#include "proof/zk_pow/circuit/pearl_air_v1.h"
#include "proof/zk_pow/circuit/pearl_layout_v1.h"
#include "proof/zk_pow/circuit/pearl_program_v1.h"
#include "proof/zk_pow/circuit/pearl_stark.h"
#include "proof/zk_pow/circuit/pearl_stark_config.h"
#include "proof/zk_pow/v1/api/proof_utils.h"
#include "proof/zk_pow/v1/circuit/pearl_trace.h"

namespace zk_pow::v1::circuit::pearl_stark {

using zk_pow::circuit::pearl_stark::indexed_column;
using PearlStarkConfig =
    zk_pow::circuit::pearl_stark::PearlStarkConfigOf<zk_pow::circuit::pearl_program_v1::ProgramRules>;
using PearlStarkOf = zk_pow::circuit::pearl_stark::PearlStarkOf<zk_pow::circuit::pearl_air_v1::PearlChips,
                                                                zk_pow::circuit::pearl_program_v1::ProgramRules>;

// The fifteen lookups of the legacy layout (memory reads at scale 2^32, the byte pairs
// where matrix words are absorbed, no matrix-id limbs), built anew on every call.
inline std::vector<stark::lookup::Lookup> lookups() {
  return zk_pow::circuit::pearl_stark::pearl_lookups<zk_pow::circuit::pearl_layout_v1::PearlLayout>();
}

struct PearlStark : PearlStarkOf {
  // The matmul filler's starting accumulators: zeros. Nothing else reads them.
  pearl_trace::Accumulators acc_seed{};

  // The stark of a share: the v1 parameters compiled and laid out (their errors).
  static platform::Result<PearlStark> new_with_params(const api::proof::PublicProofParams& params);

  // The trace of the share and its 40 public inputs. First stops, in this order, unless the
  // private parameters fit (check_private_shapes returns the same texts as errors and is
  // what callers run): h strips of s_a ("s_a must have h strips"), w of s_b, each k − k mod
  // rank bytes long (a rank of 0 stops first); a stark without its configuration stops.
  // Then the lookups and pearl_trace::generate_trace.
  platform::Result<pearl_trace::PearlTrace> generate_trace(
      const api::proof::PublicProofParams& pub, api::proof::PrivateProofParams priv,
      snark::util::TimingTree& timing,
      const pearl_trace::RandomSource& random = pearl_trace::RandomSource::os()) const;
};

// The stage-0 configuration of the legacy STARK: the current one's shape with the four
// legacy preprocessed columns.
stark::StarkConfig stark_config(uint64_t rate_bits, uint64_t pow_bits);

}  // namespace zk_pow::v1::circuit::pearl_stark

static_assert(stark::Stark<zk_pow::v1::circuit::pearl_stark::PearlStark>);
LX_STARK_AIR_INSTANCES(extern, zk_pow::v1::circuit::pearl_stark::PearlStark);
