#include "proof/snark/field/fft_goldilocks_staged.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <vector>

#include "proof/snark/field/fft_goldilocks_avx2.h"
#include "proof/snark/field/fft_goldilocks_avx512.h"
#include "proof/snark/field/types.h"
#include "proof/snark/util/reverse_bits.h"

namespace snark_field::fft::detail {

namespace {

using F = GoldilocksField;

// The roots of unity of order up to 64 are powers of two, so a transform of up to 2^6
// points needs no general multiply; the first two passes cover up to twice that.
constexpr uint32_t kRadixBits = 6;
constexpr uint32_t kPowerOfTwoLayers = 2 * kRadixBits;
// Four lanes per vector: each pass needs rows of at least four words.
constexpr uint32_t kMinPassBits = 2;
constexpr uint32_t kMinBits = 2 * kMinPassBits;
// From 2^16 to 2^18 points the layers past the first twelve run as one more twisted
// column pass with a twist word per point, read as one stream: a general multiply per
// point and power-of-two butterflies cost less than general butterflies in every layer.
// Below 2^16 the strips cost as little and need no comparison of the table's rows past
// the twelfth (on eight lanes, with that comparison, they cost less); beyond 2^18 the
// strips win, with their first six layers twisted by the 2^18 table. The tables, one per
// size in use, take at most 4 MiB together.
constexpr uint32_t kMinTwistedLastBits = 16;
constexpr uint32_t kMaxTwistedLastBits = 18;

// Widths of the first two passes for a transform of 2^k points.
struct PassBits {
  uint32_t first;
  uint32_t columns;
};

PassBits pass_bits(uint32_t k) {
  const uint32_t first = std::min(kRadixBits, k / 2);
  return {first, std::min(kRadixBits, k - first)};
}

// For first-pass width b and column width c (b + c = K <= 12), row-major 2^c x 2^b:
// entry (d, col) = ω_(2^K)^(col · rev_c(d)), canonical. Indexed by K.
using TwistTables = std::array<std::vector<uint64_t>, kPowerOfTwoLayers + 1>;

std::vector<uint64_t> twist_table(uint32_t bits, uint32_t column_bits) {
  const uint32_t big_k = bits + column_bits;
  const std::vector<F> powers = types::powers(types::primitive_root_of_unity<F>(big_k), size_t{1} << big_k);
  const size_t row_len = size_t{1} << bits;
  std::vector<uint64_t> out(size_t{1} << big_k);
  for (size_t d = 0; d < (size_t{1} << column_bits); ++d) {
    const size_t rev_d = snark::util::reverse_bits(d, column_bits);
    for (size_t col = 0; col < row_len; ++col) {
      out[d * row_len + col] = powers[(col * rev_d) & (powers.size() - 1)].to_canonical_u64();
    }
  }
  return out;
}

const std::vector<uint64_t>& twist_for(uint32_t k) {
  static const TwistTables tables = [] {
    TwistTables t;
    for (uint32_t big_k = kMinBits; big_k <= kPowerOfTwoLayers; ++big_k) {
      const PassBits bits = pass_bits(big_k);
      t[big_k] = twist_table(bits.first, bits.columns);
    }
    return t;
  }();
  return tables[std::min(k, kPowerOfTwoLayers)];
}

// The twist of the last pass of a 2^k-point transform (avx2::twisted_last_pass gives its
// layout), built on first use.
std::vector<uint64_t> last_twist_table(uint32_t k) {
  const uint32_t rows_bits = k - kPowerOfTwoLayers;
  const size_t rows = size_t{1} << rows_bits;
  const size_t columns = size_t{1} << kPowerOfTwoLayers;
  const std::vector<F> powers = types::powers(types::primitive_root_of_unity<F>(k), size_t{1} << k);
  std::vector<uint64_t> out(size_t{1} << k);
  for (size_t q = 0; q < rows; ++q) {
    const size_t rev_q = snark::util::reverse_bits(q, rows_bits);
    for (size_t c = 0; c < columns; ++c) {
      constexpr size_t group = avx2::kLastTwistGroup;
      out[((c / group) * rows + q) * group + c % group] = powers[c * rev_q].to_canonical_u64();
    }
  }
  return out;
}

const std::vector<uint64_t>& last_twist_for(uint32_t k) {
  static std::array<std::vector<uint64_t>, kMaxTwistedLastBits + 1> tables;
  static std::array<std::once_flag, kMaxTwistedLastBits + 1> built;
  std::call_once(built[k], [k] { tables[k] = last_twist_table(k); });
  return tables[k];
}

// Scratch per thread, kept between calls: a steady stream of transforms allocates nothing.
uint64_t* scratch_words(size_t n) {
  thread_local std::vector<uint64_t> scratch;
  if (scratch.size() < n) scratch.resize(n);
  return scratch.data();
}

// The three passes of one vector width.
struct Passes {
  void (*first_pass_pair)(uint64_t*, const avx2::FirstPassShape&, size_t, size_t, uint64_t*);
  void (*twisted_column_pass)(uint64_t*, uint32_t, uint32_t, uint32_t, const uint64_t*);
  void (*twisted_last_pass)(uint64_t*, uint32_t, uint32_t, const uint64_t*, uint64_t*);
  void (*strip_pass)(uint64_t*, uint32_t, uint32_t, const uint64_t* const*, uint64_t*, const uint64_t*);
};

constexpr Passes kFourLanePasses{avx2::first_pass_pair, avx2::twisted_column_pass, avx2::twisted_last_pass,
                                 avx2::strip_pass};
constexpr Passes kEightLanePasses{avx512::first_pass_pair, avx512::twisted_column_pass, avx512::twisted_last_pass,
                                  avx512::strip_pass};

const Passes& passes_for(uint32_t first_bits, FftPath path) {
  const bool wide = path == FftPath::kAvx512 && first_bits >= avx512::kMinFirstPassBits;
  return wide ? kEightLanePasses : kFourLanePasses;
}

void run_first_pass(const Passes& passes, uint64_t* values, uint32_t k, uint32_t bits, uint32_t zero_factor,
                    uint64_t* scratch) {
  std::array<uint8_t, size_t{1} << kRadixBits> reverse{};
  for (size_t x = 0; x < (size_t{1} << bits); ++x) reverse[x] = static_cast<uint8_t>(snark::util::reverse_bits(x, bits));
  const uint32_t middle = k - 2 * bits;
  const avx2::FirstPassShape shape{bits, size_t{1} << (middle + bits), zero_factor, reverse.data()};
  for (size_t m = 0; m < (size_t{1} << middle); ++m) {
    // reverse_bits(m, 0) is the full reversal; with no middle bits m is 0.
    const size_t m_rev = middle == 0 ? 0 : snark::util::reverse_bits(m, middle);
    if (m <= m_rev) passes.first_pass_pair(values, shape, m, m_rev, scratch);
  }
}

}  // namespace

bool goldilocks_fft_staged(uint64_t* values, uint32_t k, size_t zero_factor, TransformRoots& roots, FftPath path) {
  if (path == FftPath::kPlainLoop || !processor_runs(path) || k < kMinBits) return false;
  const PassBits bits = pass_bits(k);
  if (zero_factor > bits.first) return false;
  if (!roots.rows_are_standard(zero_factor, std::min(k, kPowerOfTwoLayers))) return false;
  const Passes& passes = passes_for(bits.first, path);
  const bool twisted_last =
      k >= kMinTwistedLastBits && k <= kMaxTwistedLastBits && roots.rows_are_standard(kPowerOfTwoLayers, k);

  const bool strips = k > kPowerOfTwoLayers && !twisted_last;
  const size_t last_words = strips         ? avx2::strip_scratch_words(k, kPowerOfTwoLayers)
                            : twisted_last ? avx2::last_pass_scratch_words(k, kPowerOfTwoLayers)
                                           : 0;
  uint64_t* scratch = scratch_words(std::max(size_t{1} << (2 * bits.first), last_words));
  run_first_pass(passes, values, k, bits.first, static_cast<uint32_t>(zero_factor), scratch);
  passes.twisted_column_pass(values, k, bits.first, bits.columns, twist_for(k).data());
  if (twisted_last) {
    passes.twisted_last_pass(values, k, kPowerOfTwoLayers, last_twist_for(k).data(), scratch);
  } else if (strips) {
    static_assert(sizeof(F) == sizeof(uint64_t));
    // Past 2^18 the strips run their first six layers twisted, with the twist of a
    // 2^18-point last pass, where the table's rows for those layers are standard.
    const bool twisted_strips =
        k > kMaxTwistedLastBits && roots.rows_are_standard(kPowerOfTwoLayers, kPowerOfTwoLayers + kRadixBits);
    static_assert(kPowerOfTwoLayers + kRadixBits == kMaxTwistedLastBits);
    const uint32_t read_from = twisted_strips ? kMaxTwistedLastBits : kPowerOfTwoLayers;
    const FftRootTable<F>& table = roots.table(read_from);
    std::array<const uint64_t*, F::TWO_ADICITY> rows{};
    for (uint32_t t = read_from; t < k; ++t) rows[t] = reinterpret_cast<const uint64_t*>(table[t].data());
    passes.strip_pass(values, k, kPowerOfTwoLayers, rows.data(), scratch,
                      twisted_strips ? last_twist_for(kMaxTwistedLastBits).data() : nullptr);
  }
  return true;
}

bool goldilocks_fft_staged(uint64_t* values, uint32_t k, size_t zero_factor, const FftRootTable<F>& table,
                           FftPath path) {
  TransformRoots roots = TransformRoots::callers(table);
  return goldilocks_fft_staged(values, k, zero_factor, roots, path);
}

}  // namespace snark_field::fft::detail
