#include "proof/snark/field/fft_roots.h"

#include <cstring>
#include <vector>

#include "proof/snark/field/fft.h"
#include "proof/snark/field/fft_goldilocks_avx2.h"
#include "proof/snark/field/types.h"

namespace snark_field::fft::detail {

namespace {

using F = GoldilocksField;

// Rows below this are compared against one list, rows up to the other's end against a
// longer one.
constexpr uint32_t kShortRows = 12;
constexpr uint32_t kLongRows = 18;

thread_local RootTableCounts counts;

// The canonical words of the standard rows below `rows`, row t (the first 2^t powers of
// the primitive 2^(t+1)-th root of unity, the same in the table of every length) at
// offset 2^t.
std::vector<uint64_t> standard_row_words(uint32_t rows) {
  std::vector<uint64_t> out(size_t{1} << rows);
  for (uint32_t t = 0; t < rows; ++t) {
    const std::vector<F> row = types::powers(types::primitive_root_of_unity<F>(t + 1), size_t{1} << t);
    for (size_t j = 0; j < row.size(); ++j) out[(size_t{1} << t) + j] = row[j].to_canonical_u64();
  }
  return out;
}

}  // namespace

TransformRoots TransformRoots::callers(const FftRootTable<F>& table) {
  return TransformRoots(&table, static_cast<uint32_t>(table.size()));
}

TransformRoots TransformRoots::standard(uint32_t k) { return TransformRoots(nullptr, k); }

// The comparison reads each entry once per transform: 4095 words for the rows below the
// twelfth, and for those of a twisted last pass about as many words as the transform.
bool TransformRoots::rows_are_standard(size_t first, uint32_t upto) {
  if (callers_ == nullptr) return true;
  ++counts.compared;
  if (upto > kLongRows) return false;
  static const std::vector<uint64_t> short_rows = standard_row_words(kShortRows);
  const uint64_t* standard = short_rows.data();
  if (upto > kShortRows) {
    static const std::vector<uint64_t> long_rows = standard_row_words(kLongRows);
    standard = long_rows.data();
  }
  static_assert(sizeof(F) == sizeof(uint64_t));
  for (size_t t = first; t < upto; ++t) {
    const size_t len = size_t{1} << t;
    const uint64_t* row = reinterpret_cast<const uint64_t*>((*callers_)[t].data());
    // Tables from fft_root_table hold canonical words but for about one in 2^32, so the
    // plain comparison of words settles nearly every row.
    if (std::memcmp(row, standard + len, len * sizeof(uint64_t)) == 0) continue;
    if (!avx2::same_elements(row, standard + len, len)) return false;
  }
  return true;
}

const FftRootTable<F>& TransformRoots::table(uint32_t lowest) {
  if (callers_ != nullptr) return *callers_;
  if (!built_ || built_from_ > lowest) {
    // The stop for a length past the two-adicity comes from the full table.
    const size_t n = size_t{1} << k_;
    built_.emplace(lowest == 0 ? fft_root_table<F>(n) : goldilocks_root_table_rows_from(n, lowest));
    built_from_ = lowest;
    ++counts.built;
  }
  return *built_;
}

RootTableCounts root_table_counts_on_this_thread() { return counts; }

}  // namespace snark_field::fft::detail
