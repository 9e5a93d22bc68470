// Test helper: real shares as the legacy prover sees them (a plain proof parsed by the v1
// parser and compiled by the v1 parameters: any tile layout of the test fixture, or a
// share mined on the CPU), and the partial legacy trace of a share: its row program,
// preprocessed columns and the chips of columns 0..72 (tables, control, row counter,
// input), then the sixteen jackpot words and the BLAKE3 chip.
#pragma once

#include <cstdint>
#include <array>
#include <span>
#include <utility>
#include <vector>

#include "proof/platform/par.h"
#include "proof/zk_pow/circuit/chip/jackpot/helper.h"
#include "proof/zk_pow/v1/api/plain_proof.h"
#include "proof/zk_pow/v1/circuit/chip/blake3/trace.h"
#include "proof/zk_pow/v1/circuit/chip/control_and_matid_packed/control_and_matid_packed.h"
#include "proof/zk_pow/v1/circuit/chip/i8u8/i8u8.h"
#include "proof/zk_pow/v1/circuit/chip/input/input.h"
#include "proof/zk_pow/v1/circuit/chip/monotonic_increment/monotonic_increment.h"
#include "proof/zk_pow/v1/circuit/chip/range_table/range_table.h"
#include "proof/zk_pow/v1/circuit/pearl_layout.h"
#include "proof/zk_pow/v1/circuit/pearl_preprocess.h"
#include "proof/zk_pow/v1/circuit/pearl_program.h"
#include "tests/proof/support/partial_trace.h"
#include "tests/proof/support/mined_share_fixture.h"
#include "tests/proof/support/pearl_trace_fixture.h"

namespace lx_test {

using V1Layout = zk_pow::v1::circuit::pearl_layout::PearlLayout;

struct V1PearlShare {
  zk_pow::v1::api::plain_proof::ParsedProof parsed;
  zk_pow::api::proof::CompiledPublicParams compiled;
};

inline V1PearlShare v1_pearl_share(const zk_pow::ffi::plain_proof::PlainProof& proof,
                                   const zk_pow::api::proof::IncompleteBlockHeader& header) {
  auto parsed = fixture_value(zk_pow::v1::api::plain_proof::parse_plain_proof(header, proof));
  auto compiled = fixture_value(parsed.public_params.compile());
  return V1PearlShare{std::move(parsed), std::move(compiled)};
}

// The tile of `layout` at the origin of seeded m x k and n x k matrices.
inline V1PearlShare make_v1_pearl_share(int layout, uint64_t m, uint64_t n, uint64_t k, uint32_t rank) {
  const ProofFixture f = make_proof(layout, m, n, 0, 0, k, rank);
  return v1_pearl_share(f.proof, zk_pow::api::proof::IncompleteBlockHeader::from_bytes(f.header).value());
}

// A share mined on the CPU (16 x 16 matrices, k 1024, rank 64, 8 x 8 tiles).
inline V1PearlShare mined_v1_share(uint64_t seed) {
  const MinedShare s = mined_share(seed);
  return v1_pearl_share(s.proof, s.header);
}

// A row-major trace of 1330 columns with the share it was built from.
using V1PartialTrace = PartialTraceOf<V1PearlShare, zk_pow::v1::circuit::pearl_program::RowProgram,
                                      zk_pow::v1::circuit::pearl_program::BlakeRoundLogic, V1Layout::kNumColumns>;

// Columns 0..72 of one row, its preprocessed cells already in place, in the order the
// legacy trace generator fills them.
inline void fill_v1_input_columns(V1PartialTrace& t, size_t r, const zk_pow::circuit::pearl_noise::MMSlice& strips,
                                  const zk_pow::v1::circuit::chip::input::AuxData& aux) {
  namespace chip = zk_pow::v1::circuit::chip;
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

inline V1PartialTrace make_v1_partial_trace(V1PearlShare share) {
  namespace pp = zk_pow::v1::circuit::pearl_program;
  V1PartialTrace t;
  t.program = fixture_value(pp::structure_proof(share.compiled));
  t.rows = t.program.size();
  for (const pp::RowLogic& row : t.program) t.blake.push_back(row.blake);
  auto pre = fixture_value(zk_pow::v1::circuit::pearl_preprocess::generate_preprocessed(share.compiled, &t.program));
  t.cells.assign(t.rows * V1Layout::kNumColumns, snark_field::GoldilocksField::ZERO);
  for (const auto& [column, values] : pre.columns)
    for (size_t r = 0; r < t.rows; ++r) t.row(r)[column] = values[r];
  const auto& priv = share.parsed.private_params;
  const zk_pow::circuit::pearl_noise::MMSlice strips{priv.s_a, priv.s_b, {}};
  const zk_pow::v1::circuit::chip::input::AuxData aux{priv.external_msgs, priv.external_cvs};
  platform::par::for_each_index(t.rows, [&](size_t r) { fill_v1_input_columns(t, r, strips, aux); });
  t.noise = std::move(pre.noise);
  t.share = std::move(share);
  return t;
}

// The share's sixteen jackpot words (the reference fold) in columns 1282..1297 of every
// row, as the jackpot chip leaves them from its last fold on, then the BLAKE3 chip.
inline void fill_v1_blake_columns(V1PartialTrace& t) {
  const auto& priv = t.share.parsed.private_params;
  t.jackpot_words = zk_pow::circuit::chip::jackpot::helper::compute_jackpot(t.share.compiled, priv.s_a, priv.s_b, t.noise);
  for (size_t r = 0; r < t.rows; ++r)
    for (size_t i = 0; i < t.jackpot_words.size(); ++i)
      t.row(r)[V1Layout::kJackpotWords + i] = snark_field::GoldilocksField::from_canonical_u32(t.jackpot_words[i]);
  zk_pow::v1::circuit::chip::blake3::fill_blake_data(t.view(), t.blake, t.share.compiled);
}

inline V1PartialTrace make_v1_blake_trace(V1PearlShare share) {
  V1PartialTrace t = make_v1_partial_trace(std::move(share));
  fill_v1_blake_columns(t);
  return t;
}

// The constraints of columns 0..72 of one row pair, in the legacy AIR's order: the four
// range tables, the byte-pair table, the control chip, the row counter, the input chip.
// Returns the control record and the input bytes; the view ends at column 73.
template <class E>
std::pair<zk_pow::v1::circuit::chip::control_and_matid_packed::ControlColumns<typename E::Value>,
          std::array<typename E::Value, 8>>
eval_v1_input_columns(E& e, zk_pow::circuit::utils::air_utils::RowView<typename E::Value>& view,
                      std::span<const typename E::Value> next) {
  namespace chip = zk_pow::v1::circuit::chip;
  chip::range_table::RangeU8Chip::eval_constraints(e, view, next);
  chip::range_table::RangeU13Chip::eval_constraints(e, view, next);
  chip::range_table::RangeNoiseChip::eval_constraints(e, view, next);
  chip::range_table::RangeI8Chip::eval_constraints(e, view, next);
  chip::i8u8::I8U8Chip::eval_constraints(e, view, next);
  const auto ctl = chip::control_and_matid_packed::ControlAndMatIDPackedChip::eval_constraints(e, view);
  chip::monotonic_increment::MonotonicIncrement::eval_constraints(e, view, next);
  const auto bytes = chip::input::eval_constraints(e, view);
  return {ctl, bytes};
}

template <class E>
void eval_v1_input_columns(E& e, std::span<const typename E::Value> local, std::span<const typename E::Value> next) {
  zk_pow::circuit::utils::air_utils::RowView<typename E::Value> view(local);
  eval_v1_input_columns(e, view, next);
}

// Columns 0..1186: the chips above, then the BLAKE3 chip with the public inputs (0..15
// are read); returns its output words.
template <class E>
std::array<typename E::Value, 8> eval_v1_through_blake(E& e, std::span<const typename E::Value> local,
                                                       std::span<const typename E::Value> next,
                                                       std::span<const typename E::Scalar> pis) {
  zk_pow::circuit::utils::air_utils::RowView<typename E::Value> view(local);
  const auto [ctl, bytes] = eval_v1_input_columns(e, view, next);
  const auto out = zk_pow::v1::circuit::chip::blake3::constraints::eval_constraints(
      local, next, pis, e, view, ctl.blake3, std::span<const typename E::Value>(bytes));
  platform::assert_equal(view.position(), V1Layout::kMatmul, "columns taken");
  return out;
}

// The 40 public inputs of a filled trace: job key, d2, hash_a, hash_b, and the
// jackpot hash of row expected_num_rows − 1.
inline std::vector<snark_field::GoldilocksField> v1_public_inputs(const V1PartialTrace& t) {
  std::vector<snark_field::GoldilocksField> pis;
  const auto& pub = t.share.parsed.public_params;
  const auto add = [&](const zk_pow::api::proof::Digest32& d) {
    for (uint32_t w : zk_pow::circuit::chip::blake3::key_words_from_bytes(d))
      pis.push_back(snark_field::GoldilocksField::from_canonical_u32(w));
  };
  add(t.share.compiled.job_key);
  add(t.share.compiled.a_noise_seed());
  add(pub.hash_a);
  add(pub.hash_b);
  const uint64_t last = zk_pow::v1::circuit::pearl_program::expected_num_rows(t.share.compiled).value() - 1;
  for (size_t k = 0; k < 8; ++k) pis.push_back(t.row(last)[V1Layout::kXorOutputs + k]);
  return pis;
}

}  // namespace lx_test
