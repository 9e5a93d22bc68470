// Test helper: real pearl shares as the prover sees them (a plain proof of seeded
// matrices, parsed and compiled), for any tile layout, k and rank, and the MoE share;
// and the partial trace of a share: its preprocessed columns and the chips of columns
// 0..78 (tables, control, row counter, input), then the sixteen jackpot words and the
// BLAKE3 chip, with their constraints in the order the composition takes them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "proof/platform/fatal.h"
#include "proof/platform/par.h"
#include "proof/zk_pow/api/public_params.h"
#include "proof/zk_pow/circuit/chip/blake3/constraints.h"
#include "proof/zk_pow/circuit/chip/blake3/trace.h"
#include "proof/zk_pow/circuit/chip/control_and_matid_packed/control_and_matid_packed.h"
#include "proof/zk_pow/circuit/chip/i8u8/i8u8.h"
#include "proof/zk_pow/circuit/chip/input/constraints.h"
#include "proof/zk_pow/circuit/chip/input/trace.h"
#include "proof/zk_pow/circuit/chip/jackpot/helper.h"
#include "proof/zk_pow/circuit/chip/monotonic_increment/monotonic_increment.h"
#include "proof/zk_pow/circuit/chip/range_table/range_table.h"
#include "proof/zk_pow/circuit/pearl_layout.h"
#include "proof/zk_pow/circuit/pearl_preprocess.h"
#include "proof/zk_pow/circuit/pearl_program.h"
#include "proof/zk_pow/ffi/parse_proof.h"
#include "tests/proof/support/partial_trace.h"
#include "tests/proof/support/moe_proof_fixture.h"
#include "tests/proof/support/plain_proof_fixture.h"

namespace lx_test {

struct PearlShare {
  zk_pow::ffi::plain_proof::ParsedProof parsed;
  zk_pow::api::proof::CompiledPublicParams compiled;
};

// The value of a fixture step; its error stops with the message (shared with the
// benchmarks, so no test framework here).
template <class T>
T fixture_value(platform::Result<T> result) {
  if (!result.ok()) platform::fatal("fixture: " + result.error().message());
  return std::move(result).value();
}

// Parses (legacy seeds, as the prover does) and compiles a plain proof.
inline PearlShare pearl_share(const zk_pow::ffi::plain_proof::PlainProof& proof, const std::vector<uint8_t>& header) {
  auto parsed = fixture_value(zk_pow::ffi::plain_proof::parse_proof(
      proof, zk_pow::api::proof::IncompleteBlockHeader::from_bytes(header).value(), false));
  auto compiled = fixture_value(zk_pow::api::proof::compile(parsed.public_params));
  return PearlShare{std::move(parsed), std::move(compiled)};
}

// The share of the tile of `layout` at the origin of seeded m x k and n x k matrices.
inline PearlShare make_pearl_share(int layout, uint64_t m, uint64_t n, uint64_t k, uint32_t rank) {
  const ProofFixture f = make_proof(layout, m, n, 0, 0, k, rank);
  return pearl_share(f.proof, f.header);
}

inline PearlShare make_moe_pearl_share() {
  const MoeFixture f = make_moe_proof();
  return pearl_share(f.proof, f.header);
}

using PearlLayout = zk_pow::circuit::pearl_layout::PearlLayout;

// A row-major trace of 1336 columns with the share it was built from.
using PartialTrace = PartialTraceOf<PearlShare, zk_pow::circuit::pearl_program::RowProgram,
                                    zk_pow::circuit::pearl_program::BlakeRoundLogic, PearlLayout::kNumColumns>;

// Columns 0..78 of one row, its preprocessed cells already in place, as trace
// generation fills them.
inline void fill_input_columns(PartialTrace& t, size_t r, const zk_pow::circuit::pearl_noise::MMSlice& strips,
                               const zk_pow::circuit::chip::input::AuxData& aux) {
  namespace chip = zk_pow::circuit::chip;
  zk_pow::circuit::utils::trace_utils::RowBuilder b(t.row(r));
  chip::range_table::RangeU8Chip::fill_row_trace(r, b);
  chip::range_table::RangeU13Chip::fill_row_trace(r, b);
  chip::range_table::RangeNoiseChip::fill_row_trace(r, b);
  chip::range_table::RangeI8Chip::fill_row_trace(r, b);
  chip::i8u8::I8U8Chip::fill_row_trace(r, b);
  chip::control_and_matid_packed::ControlAndMatIDPackedChip::fill_row_trace(r, b);
  chip::monotonic_increment::MonotonicIncrement::fill_row_trace(r, b);
  chip::input::fill_row_trace(r, b, strips, aux, t.blake);
}

// The preprocessed columns and columns 0..78 of every row of a share's trace.
inline PartialTrace make_partial_trace(PearlShare share) {
  namespace pp = zk_pow::circuit::pearl_program;
  PartialTrace t;
  t.program = fixture_value(pp::structure_proof(share.compiled));
  t.rows = t.program.size();
  for (const pp::RowLogic& row : t.program) t.blake.push_back(row.blake);
  auto pre = fixture_value(zk_pow::circuit::pearl_preprocess::generate_preprocessed(share.compiled, &t.program));
  t.cells.assign(t.rows * PearlLayout::kNumColumns, snark_field::GoldilocksField::ZERO);
  for (const auto& [column, values] : pre.columns)
    for (size_t r = 0; r < t.rows; ++r) t.row(r)[column] = values[r];
  const auto& priv = share.parsed.private_params;
  const zk_pow::circuit::pearl_noise::MMSlice strips{priv.s_a, priv.s_b, priv.s_routing};
  const zk_pow::circuit::chip::input::AuxData aux{priv.external_msgs, priv.external_cvs};
  platform::par::for_each_index(t.rows, [&](size_t r) { fill_input_columns(t, r, strips, aux); });
  t.noise = std::move(pre.noise);
  t.share = std::move(share);
  return t;
}

// The share's sixteen jackpot words (the reference fold) in columns 1288..1303 of every
// row, as the jackpot chip leaves them from its last fold on, then the BLAKE3 chip.
inline void fill_blake_columns(PartialTrace& t) {
  const auto& priv = t.share.parsed.private_params;
  t.jackpot_words = zk_pow::circuit::chip::jackpot::helper::compute_jackpot(t.share.compiled, priv.s_a, priv.s_b, t.noise);
  for (size_t r = 0; r < t.rows; ++r)
    for (size_t i = 0; i < t.jackpot_words.size(); ++i)
      t.row(r)[PearlLayout::kJackpotWords + i] = snark_field::GoldilocksField::from_canonical_u32(t.jackpot_words[i]);
  zk_pow::circuit::chip::blake3::fill_blake_data(t.view(), t.blake, t.share.compiled);
}

inline PartialTrace make_blake_trace(PearlShare share) {
  PartialTrace t = make_partial_trace(std::move(share));
  fill_blake_columns(t);
  return t;
}

// The BLAKE3 chip's constraints of one row pair as the composition calls them: the next
// row's first-round flag as the output flag, this row's as the initial-state condition,
// the next row's column 95 as the packed tweak. Returns the eight XOR outputs.
template <class E>
std::array<typename E::Value, 8> eval_blake_chip(E& e, std::span<const typename E::Value> local,
                                                 std::span<const typename E::Value> next) {
  namespace b3 = zk_pow::circuit::chip::blake3;
  using L = PearlLayout;
  const size_t first_round = L::control_column(zk_pow::circuit::pearl_layout::control_bit::kIsFirstRound);
  zk_pow::circuit::utils::air_utils::RowView<typename E::Value> view(local, L::kState);
  const auto t = b3::blake3_eval_transition_constraints(e, view, local.subspan(L::kRoundMsg, 16),
                                                        next.subspan(L::kState), next[first_round]);
  b3::verify_init_state(e, t.block0, local[first_round], local.subspan(L::kInputCv, 8), next[L::kLinkOrTweak]);
  return t.xor_outputs;
}

// The constraints of columns 0..78 of one row pair, in the composition's order: the four
// range tables, the byte-pair table, the control words, the row counter, the input chip.
template <class E>
void eval_input_columns(E& e, std::span<const typename E::Value> local, std::span<const typename E::Value> next) {
  namespace chip = zk_pow::circuit::chip;
  zk_pow::circuit::utils::air_utils::RowView<typename E::Value> view(local);
  chip::range_table::RangeU8Chip::eval_constraints(e, view, next);
  chip::range_table::RangeU13Chip::eval_constraints(e, view, next);
  chip::range_table::RangeNoiseChip::eval_constraints(e, view, next);
  chip::range_table::RangeI8Chip::eval_constraints(e, view, next);
  chip::i8u8::I8U8Chip::eval_constraints(e, view, next);
  chip::control_and_matid_packed::ControlAndMatIDPackedChip::eval_constraints(e, view);
  chip::monotonic_increment::MonotonicIncrement::eval_constraints(e, view, next);
  chip::input::constraints::eval_constraints(e, view);
}

}  // namespace lx_test
