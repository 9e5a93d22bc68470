// The pseudo-random openings of the prover's extra vanishing-polynomial evaluation: values
// that evaluate nothing, drawn from the transcript so that the recursive verifier can
// draw the same ones (its circuit twin mirrors this function draw for draw). Advances
// only the caller's challenger.
#pragma once

#include <cstddef>

#include "proof/snark/snark/hash/poseidon.h"
#include "proof/snark/snark/iop/challenger.h"
#include "proof/snark/stark/proof.h"

namespace stark::prover {

// Each dummy challenge r expands into r, r^4, r^16, ...: kDummyValuesPerChallenge values,
// floor(50 / log2_ceil(4)). The number of challenges is counted in steps one shorter.
inline constexpr size_t kDummyExponentBase = 4;
inline constexpr size_t kDummyValuesPerChallenge = 25;
inline constexpr size_t kDummyChallengeStep = kDummyValuesPerChallenge - 1;

// How many extension challenges get_dummy_polys draws, and how many values they give:
// ceil(total / 24) challenges of min(total, 25) values each, total = 2·(columns + aux).
struct DummyOpeningSizes {
  size_t total = 0;
  size_t num_challenges = 0;
  size_t num_values = 0;
};
DummyOpeningSizes dummy_opening_sizes(size_t num_columns, size_t num_aux);

// Draws the dummy challenges and splits their values: local = values[0, C), next =
// values[C, 2C), and with num_aux > 0 auxiliary values = values[2C, 2C + A) and auxiliary
// next values = everything after (at least A of them). No cross-table or quotient values.
StarkOpeningSet get_dummy_polys(snark::iop::Challenger<snark::hash::PoseidonHash>& challenger, size_t num_columns,
                                size_t num_aux);

}  // namespace stark::prover
