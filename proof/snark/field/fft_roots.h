// The root table of one base-field transform as the vector passes see it: a caller's
// table, which may hold any entries, or the standard roots for a caller that has none.
// The passes replace the layers below the twelfth (and, in a twisted last pass, all of
// them) by built-in roots; they may do so only where the table is standard. One object
// serves one transform on one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/field/polynomial.h"

namespace snark_field::fft::detail {

class TransformRoots {
 public:
  // A caller's table. Its owner may change it between transforms, and a freed table's
  // storage may come back as another one, so nothing about it is remembered: every
  // transform compares the entries its passes would replace.
  static TransformRoots callers(const FftRootTable<GoldilocksField>& table);
  // The standard roots of 2^k points, for a transform that builds its own table. Such a
  // table is standard by construction, so it needs no comparison, and it is built only
  // if a pass reads its entries.
  static TransformRoots standard(uint32_t k);

  bool from_caller() const { return callers_ != nullptr; }

  // Whether entries 0 .. 2^t - 1 of rows first .. upto - 1 are the standard roots
  // (upto <= 18). Compares a caller's table; the standard roots are so by construction.
  bool rows_are_standard(size_t first, uint32_t upto);

  // The table: the caller's, or the standard one, built on first use. A pass that reads
  // only rows `lowest` and up may leave the others of a standard table unbuilt (empty).
  const FftRootTable<GoldilocksField>& table(uint32_t lowest = 0);

 private:
  TransformRoots(const FftRootTable<GoldilocksField>* callers, uint32_t k) : callers_(callers), k_(k) {}

  const FftRootTable<GoldilocksField>* callers_;
  uint32_t k_;
  std::optional<FftRootTable<GoldilocksField>> built_;
  uint32_t built_from_ = 0;
};

// fft_root_table(n) with rows below `lowest` left empty.
FftRootTable<GoldilocksField> goldilocks_root_table_rows_from(size_t n, uint32_t lowest);

// What this thread's transforms have done with root tables since it started: how many
// times a caller's table was compared with the standard roots, and how many standard
// tables were built for a caller that had none. For tests of which road a call takes.
struct RootTableCounts {
  uint64_t compared = 0;
  uint64_t built = 0;
};
RootTableCounts root_table_counts_on_this_thread();

}  // namespace snark_field::fft::detail
