// The current pearl prover as a recursion version (recursion_version.h): its STARK, stage
// table, preprocessed columns, row and degree limits, log target and commitment tag. The
// templates over a version are instantiated for it in pearl_version.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "proof/zk_pow/api/proof.h"
#include "proof/zk_pow/circuit/circuit_utils/circuit_cache.h"
#include "proof/zk_pow/circuit/circuit_utils/recursion_config.h"
#include "proof/zk_pow/circuit/pearl_stark.h"
#include "proof/zk_pow/circuit/pearl_stark_circuit.h"
#include "proof/zk_pow/circuit/recursion_version.h"

namespace zk_pow::circuit {

struct PearlVersion {
  using Stark = pearl_stark::PearlStark;
  using StarkProofTarget = stark::StarkProofWithPublicInputsTarget;

  static constexpr circuit_utils::RecursionShape kShape = circuit_utils::kPearlRecursionShape;

  // Stage 0 at rate 1 or 2, stage 1 at rate 3 and stage 2 at rate 7, with 18, 18 and 22
  // bits of work.
  static constexpr std::array<StagePair, 2> kStark{{{1, 18}, {2, 18}}};
  static constexpr std::array<StagePair, 1> kFirstCircuit{{{3, 18}}};
  static constexpr std::array<StagePair, 1> kSecondCircuit{{{7, 22}}};
  static constexpr StageTable kStages{kStark, kFirstCircuit, kSecondCircuit};

  // 11, 45, 67, 95, 1193.
  static constexpr std::array<size_t, 5> kPreprocessedColumns = pearl_layout::PearlLayout::kPreprocessed;
  // 2^26 − 1: the rows the RAM lookup can address.
  static constexpr uint64_t kMaxTraceRows = (uint64_t{1} << 26) - 1;
  static constexpr size_t kStarkPublicInputs = 48;
  // Traces have at least 2^13 rows; the verifier takes up to 2^19, and 2^20 once blown up.
  static constexpr DegreeLimits kDegreeLimits{.min = 13, .max = 19, .max_expanded = 20};
  static constexpr std::string_view kLogTarget = "zk_pow::circuit::pearl_circuit";
  static constexpr std::string_view kCommitmentTag = api::proof::kPublicDataTag;
};
static_assert(ProverVersion<PearlVersion>);

}  // namespace zk_pow::circuit

namespace zk_pow::circuit::circuit_utils {
extern template struct CircuitCache<PearlVersion>;
}  // namespace zk_pow::circuit::circuit_utils
