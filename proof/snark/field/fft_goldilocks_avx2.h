// The three passes of the AVX2 base-field FFT (fft_goldilocks_staged.h tells how they fit
// together). Plain words and pointers only: the unit behind this header is compiled with
// -mavx2 and includes no shared inline code. Caller's thread only; the callers check that
// the processor has AVX2.
#pragma once

#include <cstddef>
#include <cstdint>

namespace snark_field::fft::detail::avx2 {

// The first pass reads the input in bit-reversed order and runs layers 0 .. bits - 1.
// Index i of the n = 2^k words splits into (a, m, c): the top `bits` bits, `middle`
// bits and the low `bits` bits (k = 2·bits + middle, 2 <= bits <= 6). Output (a, m, c)
// is input (rev c, rev m, rev a), so the group of all outputs with middle m reads the
// inputs with middle rev m, and the pair (m, rev m) permutes within itself.
struct FirstPassShape {
  uint32_t bits = 0;
  // 2^(middle + bits): the distance between consecutive values of the top index.
  size_t row_stride = 0;
  // Only inputs below n / 2^zero_factor may be non-zero (zero_factor <= bits).
  uint32_t zero_factor = 0;
  // 2^bits entries: x with its `bits` low bits reversed.
  const uint8_t* reverse = nullptr;
};

// Groups m and m_rev = rev(m) (m <= m_rev) of the first pass; scratch holds 4^bits words.
void first_pass_pair(uint64_t* v, const FirstPassShape& shape, size_t m, size_t m_rev, uint64_t* scratch);

// Layers bits .. bits + column_bits - 1 on the n words after the first pass: in each block
// of 2^(bits + column_bits) words, viewed as 2^column_bits rows of 2^bits, column c is
// multiplied element-wise by column c of `twist` (row-major, same shape) and then
// transformed along its rows with power-of-two twiddles. 2 <= bits, column_bits <= 6.
void twisted_column_pass(uint64_t* v, uint32_t k, uint32_t bits, uint32_t column_bits, const uint64_t* twist);

// Layers from .. k - 1 (2 <= k - from <= 6) as one twisted column pass over the
// 2^(k - from) x 2^from view: column c of row q is multiplied by ω_(2^k)^(c · rev(q)),
// then the columns are transformed with power-of-two twiddles. The twist is laid out in
// the order of use: for each group of kLastTwistGroup columns, its rows one after
// another, kLastTwistGroup words each. scratch holds last_pass_scratch_words(k, from)
// words. from >= 6.
inline constexpr size_t kLastTwistGroup = 8;
inline constexpr size_t last_pass_scratch_words(uint32_t k, uint32_t from) { return size_t{64} << (k - from); }
void twisted_last_pass(uint64_t* v, uint32_t k, uint32_t from, const uint64_t* twist, uint64_t* scratch);

// Layers from .. k - 1 with the table's twiddles (rows[t] for layer t), on strips of
// adjacent columns of the 2^(k - from) x 2^from view (from >= 3). scratch holds
// strip_scratch_words(k, from) words. With a twist (k - from > 6, from = 12), the first
// six of these layers run instead as twisted column transforms of each group of 64 rows
// of a strip, with the twist of the last pass of a 2^(from + 6)-point transform: those
// layers' rows are the same in the tables of every length, so they must be the
// standard ones; rows[t] is read only past them.
size_t strip_scratch_words(uint32_t k, uint32_t from);
void strip_pass(uint64_t* v, uint32_t k, uint32_t from, const uint64_t* const* rows, uint64_t* scratch,
                const uint64_t* twist);

// Whether words[i] and canonical[i] are the same field element for every i < n
// (canonical holds canonical words; words may hold second representatives).
bool same_elements(const uint64_t* words, const uint64_t* canonical, size_t n);

}  // namespace snark_field::fft::detail::avx2
