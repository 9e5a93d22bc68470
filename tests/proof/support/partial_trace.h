// A row-major trace of a layout's columns with the share, row program and per-row BLAKE3
// records it was built from: the partial traces the chip tests of both versions fill.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "proof/snark/field/goldilocks_field.h"
#include "proof/zk_pow/circuit/chip/jackpot/helper.h"
#include "proof/zk_pow/circuit/pearl_noise.h"
#include "proof/zk_pow/circuit/utils/trace_utils.h"

namespace lx_test {

template <class Share, class Program, class Round, size_t Columns>
struct PartialTraceOf {
  Share share;
  Program program;
  std::vector<Round> blake;  // one record per row
  zk_pow::circuit::pearl_noise::MMSlice noise;
  size_t rows = 0;
  std::vector<snark_field::GoldilocksField> cells;
  zk_pow::circuit::chip::jackpot::helper::JackpotWords jackpot_words{};

  std::span<snark_field::GoldilocksField> row(size_t r) { return {cells.data() + r * Columns, Columns}; }
  std::span<const snark_field::GoldilocksField> row(size_t r) const { return {cells.data() + r * Columns, Columns}; }
  std::span<const snark_field::GoldilocksField> next_row(size_t r) const { return row((r + 1) % rows); }
  zk_pow::circuit::utils::trace_utils::TraceView view() { return {cells, Columns}; }
};

}  // namespace lx_test
