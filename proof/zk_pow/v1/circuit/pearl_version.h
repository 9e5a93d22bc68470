// The legacy v1 prover as a prover version (zk_pow/circuit/recursion_version.h): the
// current version's recursion shape, stage table and degree limits over the v1 STARK (40
// public inputs), with its four preprocessed columns, its row limit, log target and
// commitment tag "V1". The templates
// over a version are instantiated for it in pearl_version.cpp, so a v1 cache is a type of
// its own: equal keys name other circuits in a v1 cache than in a current one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "proof/zk_pow/circuit/circuit_utils/circuit_cache.h"
#include "proof/zk_pow/circuit/circuit_utils/recursion_config.h"
#include "proof/zk_pow/circuit/pearl_layout_v1.h"
#include "proof/zk_pow/circuit/pearl_version.h"
#include "proof/zk_pow/circuit/recursion_version.h"
#include "proof/zk_pow/v1/circuit/pearl_stark_circuit.h"
#include "proof/zk_pow/v1/api/zk_proof.h"

namespace zk_pow::v1::circuit {

struct PearlVersion {
  using Stark = pearl_stark::PearlStark;
  using StarkProofTarget = stark::StarkProofWithPublicInputsTarget;

  static constexpr zk_pow::circuit::circuit_utils::RecursionShape kShape =
      zk_pow::circuit::circuit_utils::kPearlRecursionShape;
  // The current version's accepted stage bits.
  static constexpr zk_pow::circuit::StageTable kStages = zk_pow::circuit::PearlVersion::kStages;
  // 11, 61, 89, 1187.
  static constexpr std::array<size_t, 4> kPreprocessedColumns =
      zk_pow::circuit::pearl_layout_v1::PearlLayout::kPreprocessed;
  // 2^27 − 1: the rows the legacy RAM lookup can address.
  static constexpr uint64_t kMaxTraceRows = (uint64_t{1} << 27) - 1;
  static constexpr size_t kStarkPublicInputs = Stark::PUBLIC_INPUTS;
  // The current version's: the same recursion circuits verify either STARK.
  static constexpr zk_pow::circuit::DegreeLimits kDegreeLimits = zk_pow::circuit::PearlVersion::kDegreeLimits;
  static constexpr std::string_view kLogTarget = "zk_pow::v1::circuit::pearl_circuit";
  static constexpr std::string_view kCommitmentTag = api::proof::kPublicDataTag;
};
static_assert(zk_pow::circuit::ProverVersion<PearlVersion>);
static_assert(PearlVersion::kStarkPublicInputs == 40);

}  // namespace zk_pow::v1::circuit

namespace zk_pow::circuit::circuit_utils {
extern template struct CircuitCache<v1::circuit::PearlVersion>;
}  // namespace zk_pow::circuit::circuit_utils
