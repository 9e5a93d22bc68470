/*
 * Tests the native Poseidon permutation by computing it in several ways and requiring equal
 * results. Fixed vectors anchor the values; the round-by-round definition, the fast layers and the
 * native version are then compared on random states, including the S-box inputs of the partial
 * rounds. The tables behind the fast layers are derived again from the round constants and the MDS
 * matrix, and some of their entries are also pinned as literals. Further tests repeat the
 * comparison over the quadratic extension and cover non-canonical words, rounds past the end of a
 * table and the empty hash.
 */
#include "proof/snark/snark/hash/poseidon.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "tests/support/fatal.h"

namespace {

using snark::hash::PoseidonHash;
using snark_field::GoldilocksField;
using snark_field::QuadraticExtension;
namespace poseidon = snark::hash::poseidon;
using State = poseidon::State<GoldilocksField>;
using ExtState = poseidon::State<QuadraticExtension>;

// Adding this to a small value gives a second word for the same field element, which the
// non-canonical test relies on.
constexpr uint64_t kP = GoldilocksField::ORDER;

State state_of(const std::array<uint64_t, 12>& words) {
  State s;
  for (size_t i = 0; i < 12; ++i) s[i] = GoldilocksField{words[i]};
  return s;
}

// A field element can be stored as more than one word, so states are reduced before they are
// compared with integer literals.
std::array<uint64_t, 12> canonical(const State& s) {
  std::array<uint64_t, 12> out;
  for (size_t i = 0; i < 12; ++i) out[i] = s[i].to_canonical_u64();
  return out;
}

State random_state(std::mt19937_64& rng) {
  State s;
  for (auto& x : s) x = GoldilocksField{rng()};  // raw words, non-canonical ones included
  return s;
}

TEST(Poseidon, PermutationVectors) {
  // Integers rather than field elements, so the expected words are compared digit for digit. The
  // second case leaves its input empty, which means twelve zeros.
  struct Case {
    std::array<uint64_t, 12> input;
    std::array<uint64_t, 12> output;
  };
  const Case cases[] = {
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
       {0xd64e1e3efc5b8e9e, 0x53666633020aaa47, 0xd40285597c6a8825, 0x613a4f81e81231d2, 0x414754bfebd051f0,
        0xcb1f8980294a023f, 0x6eb2a9e4d54a9d0f, 0x1902bc3af467e056, 0xf045d5eafdc6021f, 0xe4150f77caaa3be5,
        0xc9bfd01d39b50cce, 0x5c0a27fcb0e1459b}},
      {{},
       {0x3c18a9786cb0b359, 0xc4055e3364a246c3, 0x7953db0ab48808f4, 0xc71603f33a1144ca, 0xd7709673896996dc,
        0x46a84e87642f44ed, 0xd032648251ee0b3c, 0x1c687363b207df62, 0xdf8565563e8045fe, 0x40f5b37ff4254dae,
        0xd070f637b431067c, 0x1792b1c4342109d7}},
  };
  for (const Case& c : cases) {
    const State in = state_of(c.input);
    EXPECT_EQ(canonical(poseidon::permute(in)), c.output);
    EXPECT_EQ(canonical(poseidon::permute_definition(in)), c.output);
    EXPECT_EQ(canonical(poseidon::permute_fast_layers(in)), c.output);
    // The same input through the stateful wrapper, which permutes in place and is read back
    // through as_array.
    snark::hash::PoseidonPermutation perm(in);
    perm.permute_n();
    EXPECT_EQ(canonical(State(perm.as_array())), c.output);
  }
}

// The fast tables re-derived here from the round constants and the MDS matrix, with
// the field's own arithmetic (the header comes from a separate generator).
using Row = std::vector<GoldilocksField>;
using Matrix = std::vector<Row>;

// Gauss-Jordan elimination. The argument is a working copy that is reduced to the identity, while
// the same row operations turn `b` from the identity into the inverse. The matrix must be square
// and invertible, since the pivot search has no bound of its own.
Matrix inverse(Matrix a) {
  const size_t n = a.size();
  Matrix b(n, Row(n, GoldilocksField::ZERO));
  for (size_t i = 0; i < n; ++i) b[i][i] = GoldilocksField::ONE;
  for (size_t col = 0; col < n; ++col) {
    // Rows above `col` already hold their pivots, so the search starts at `col`; a zero there is
    // handled by swapping in a later row.
    size_t pivot = col;
    while (a[pivot][col].is_zero()) ++pivot;
    std::swap(a[pivot], a[col]);
    std::swap(b[pivot], b[col]);
    // Held in a variable because the loop below overwrites a[col][col] on its way through the row.
    const GoldilocksField inv = a[col][col].inverse();
    for (size_t j = 0; j < n; ++j) {
      a[col][j] *= inv;
      b[col][j] *= inv;
    }
    for (size_t r = 0; r < n; ++r) {
      if (r == col) continue;
      // Copied for the same reason: at j == col the inner loop turns this entry to zero, yet later
      // columns still need the factor.
      const GoldilocksField f = a[r][col];
      for (size_t j = 0; j < n; ++j) {
        a[r][j] -= f * a[col][j];
        b[r][j] -= f * b[col][j];
      }
    }
  }
  return b;
}

// The dense form of the MDS layer, needed here because the derivation inverts and multiplies whole
// matrices.
Matrix mds() {
  Matrix m(12, Row(12));
  for (size_t i = 0; i < 12; ++i) {
    // Adding 12 keeps the unsigned index from wrapping: row 3, column 1 reads entry (1 + 12 - 3) %
    // 12 = 10. Each row is the one above shifted right by one.
    for (size_t j = 0; j < 12; ++j) m[i][j] = GoldilocksField{poseidon::POSEIDON_MDS_CIRC[(j + 12 - i) % 12]};
    m[i][i] += GoldilocksField{poseidon::POSEIDON_MDS_DIAG[i]};
  }
  return m;
}

// Turns tables of different sizes into one type that can be compared with vectors filled in a
// loop.
template <size_t N>
std::vector<uint64_t> words(const std::array<uint64_t, N>& a) {
  return std::vector<uint64_t>(a.begin(), a.end());
}

TEST(Poseidon, FastTablesRederived) {
  const Matrix m = mds();
  ASSERT_EQ(m[0][0], GoldilocksField{poseidon::kMdsCorner});
  // Constants: each round's constants move through M^-1 into the round before.
  std::vector<Row> c(30, Row(12));
  for (size_t r = 0; r < 30; ++r) {
    for (size_t i = 0; i < 12; ++i) c[r][i] = GoldilocksField{poseidon::POSEIDON_ROUND_CONSTANTS[12 * r + i]};
  }
  const Matrix m_inv = inverse(m);
  // Runs from the last pair of partial rounds to the first, so round i + 1 has already taken in
  // what came from later rounds when it is moved itself. Multiplying by M^-1 carries its constants
  // back across the linear layer of round i, to the point just after that round's S-box.
  for (size_t i = 24; i >= 4; --i) {
    Row u(12, GoldilocksField::ZERO);
    for (size_t r = 0; r < 12; ++r) {
      for (size_t j = 0; j < 12; ++j) u[r] += m_inv[r][j] * c[i + 1][j];
    }
    // A partial round's S-box touches element 0 only, so the other eleven constants can pass it
    // and merge into those of round i.
    for (size_t j = 1; j < 12; ++j) c[i][j] += u[j];
    c[i + 1] = Row(12, GoldilocksField::ZERO);
    // Element 0 cannot pass the S-box; it remains as the single constant of this step.
    c[i + 1][0] = u[0];
  }
  std::vector<uint64_t> first, rounds;
  for (size_t i = 0; i < 12; ++i) first.push_back(c[4][i].to_canonical_u64());
  // The moves leave the full vector in round 4 and one scalar in each of rounds 5 to 25, which
  // makes 21.
  for (size_t k = 0; k < 21; ++k) rounds.push_back(c[5 + k][0].to_canonical_u64());
  // The last of the 22 partial rounds has no following partial round to take a constant from, so
  // its table entry is zero.
  rounds.push_back(0);
  EXPECT_EQ(words(poseidon::POSEIDON_FAST_FIRST_CONSTANTS), first);
  EXPECT_EQ(words(poseidon::POSEIDON_FAST_ROUND_CONSTANTS), rounds);

  // Matrices: M = sparse_k · diag(1, Â_k), and diag(1, Â_k) moves into round k - 1.
  Matrix a = m, a_hat;
  // 22 partial rounds with 11 coefficients each.
  std::vector<uint64_t> row(242), col(242);
  // Counts k from 21 down to 0 without unsigned underflow. The order is required, since the matrix
  // of each round depends on the block left over from the round after it.
  for (size_t k = 22; k-- > 0;) {
    a_hat.assign(11, Row(11));
    for (size_t i = 0; i < 11; ++i) {
      for (size_t j = 0; j < 11; ++j) a_hat[i][j] = a[i + 1][j + 1];
    }
    const Matrix a_hat_inv = inverse(a_hat);
    // The corner is the same in each round because the top row of `next` is copied from M.
    EXPECT_EQ(a[0][0], GoldilocksField{25});
    for (size_t j = 0; j < 11; ++j) {
      GoldilocksField w = GoldilocksField::ZERO;
      // In the product of the sparse matrix and diag(1, Â) the top row right of the corner is w ·
      // Â, so w is that part of a's top row times the inverse of Â.
      for (size_t i = 0; i < 11; ++i) w += a[0][i + 1] * a_hat_inv[i][j];
      row[11 * k + j] = w.to_canonical_u64();
      // The first column passes through unchanged, as diag(1, Â) has a one in its corner.
      col[11 * k + j] = a[j + 1][0].to_canonical_u64();
    }
    Matrix next(12, Row(12, GoldilocksField::ZERO));
    next[0] = m[0];
    for (size_t i = 1; i < 12; ++i) {
      for (size_t j = 0; j < 12; ++j) {
        // Builds diag(1, Â) · M. l starts at 1 because the block matrix has zeros in column 0
        // below the corner.
        for (size_t l = 1; l < 12; ++l) next[i][j] += a_hat[i - 1][l - 1] * m[l][j];
      }
    }
    a = next;
  }
  std::vector<uint64_t> init;
  for (size_t r = 0; r < 11; ++r) {
    // After the loop a_hat is the block left over from the first partial round, which the fast
    // form applies once before these rounds. The table stores it transposed, hence the swapped
    // indices.
    for (size_t c2 = 0; c2 < 11; ++c2) init.push_back(a_hat[c2][r].to_canonical_u64());
  }
  EXPECT_EQ(words(poseidon::POSEIDON_FAST_INIT_MATRIX), init);
  EXPECT_EQ(words(poseidon::POSEIDON_FAST_ROW_COEFFS), row);
  EXPECT_EQ(words(poseidon::POSEIDON_FAST_COLUMN_COEFFS), col);
}

// Pins entries as literals, independently of the derivation above. Taking both a row and a column
// of the initial matrix means that a transposed table would be noticed.
TEST(Poseidon, FastTablesTellingValues) {
  EXPECT_EQ(words(poseidon::POSEIDON_FAST_FIRST_CONSTANTS),
            (std::vector<uint64_t>{0x3cc3f892184df408, 0xe993fd841e7e97f1, 0xf2831d3575f0f3af, 0xd2500e0a350994ca,
                                   0xc5571f35d7288633, 0x91d89c5184109a02, 0xf37f925d04e5667b, 0x2d6e448371955a69,
                                   0x740ef19ce01398a1, 0x694d24c0752fdf45, 0x60936af96ee2f148, 0xc33448feadc78f0c}));
  // Constants moved back are added to elements 1 to 11 only, so element 0 of round 4 is still the
  // original round constant at index 48.
  EXPECT_EQ(poseidon::POSEIDON_FAST_FIRST_CONSTANTS[0], poseidon::POSEIDON_ROUND_CONSTANTS[12 * 4]);
  EXPECT_EQ(words(poseidon::POSEIDON_FAST_ROUND_CONSTANTS),
            (std::vector<uint64_t>{0x74cb2e819ae421ab, 0xd2559d2370e7f663, 0x62bf78acf843d17c, 0xd5ab7b67e14d1fb4,
                                   0xb9fe2ae6e0969bdc, 0xe33fdf79f92a10e8, 0x0ea2bb4c2b25989b, 0xca9121fbf9d38f06,
                                   0xbdd9b0aa81f58fa4, 0x83079fa4ecf20d7e, 0x650b838edfcc4ad3, 0x77180c88583c76ac,
                                   0xaf8c20753143a180, 0xb8ccfe9989a39175, 0x954a1729f60cc9c5, 0xdeb5b550c4dca53b,
                                   0xf01bb0b00f77011e, 0xa1ebb404b676afd9, 0x860b6e1597a0173e, 0x308bb65a036acbce,
                                   0x1aca78f31c97c876, 0}));
  const std::vector<uint64_t> init_row0 = {0x80772dc2645b280b, 0xdc927721da922cf8, 0xc1978156516879ad,
                                           0x90e80c591f48b603, 0x3a2432625475e3ae, 0x00a2d4321cca94fe,
                                           0x77736f524010c932, 0x904d3f2804a36c54, 0xbf9b39e28a16f354,
                                           0x3a1ded54a6cd058b, 0x42392870da5737cf};
  const std::vector<uint64_t> init_col0 = {0x80772dc2645b280b, 0xe796d293a47a64cb, 0xdcedab70f40718ba,
                                           0xf4a437f2888ae909, 0xf97abba0dffb6c50, 0x7f8e41e0b0a6cdff,
                                           0x726af914971c1374, 0x64dd936da878404d, 0x85418a9fef8a9890,
                                           0x156048ee7a738154, 0xd841e8ef9dde8ba0};
  const std::vector<uint64_t> row0 = {0x3d999c961b7c63b0, 0x814e82efcd172529, 0x2421e5d236704588, 0x887af7d4dd482328,
                                      0xa5e9c291f6119b27, 0xbdc52b2676a4b4aa, 0x64832009d29bcf57, 0x09c4155174a552cc,
                                      0x463f9ee03d290810, 0xc810936e64982542, 0x043b1c289f7bc3ac};
  const std::vector<uint64_t> col0 = {0x94877900674181c3, 0xc6c67cc37a2a2bbd, 0xd667c2055387940f, 0x0ba63a63e94b5ff0,
                                      0x99460cc41b8f079f, 0x7ff02375ed524bb3, 0xea0870b47a8caf0e, 0xabcad82633b7bc9d,
                                      0x3b8d135261052241, 0xfb4515f5e5b0d539, 0x3ee8011c2b37f77c};
  // Small numbers, because the last partial round is factored from M itself: these are the entries
  // of its first column below the corner.
  const std::vector<uint64_t> col21 = {20, 34, 18, 39, 13, 13, 28, 2, 16, 41, 15};
  std::vector<uint64_t> row_of_init, col_of_init, first_row, first_col, last_col;
  for (size_t i = 0; i < 11; ++i) {
    row_of_init.push_back(poseidon::POSEIDON_FAST_INIT_MATRIX[i]);
    // The table is stored row by row with 11 entries each, so a step of 11 walks down the first
    // column.
    col_of_init.push_back(poseidon::POSEIDON_FAST_INIT_MATRIX[11 * i]);
    first_row.push_back(poseidon::POSEIDON_FAST_ROW_COEFFS[i]);
    first_col.push_back(poseidon::POSEIDON_FAST_COLUMN_COEFFS[i]);
    last_col.push_back(poseidon::POSEIDON_FAST_COLUMN_COEFFS[11 * 21 + i]);
  }
  EXPECT_EQ(row_of_init, init_row0);
  EXPECT_EQ(col_of_init, init_col0);
  EXPECT_EQ(first_row, row0);
  EXPECT_EQ(first_col, col0);
  EXPECT_EQ(last_col, col21);
}

// B equals A on random states (raw words, so non-canonical inputs too), the S-box inputs
// of all 22 partial rounds included; the native permutation equals both.
TEST(Poseidon, FastComputationMatchesDefinition) {
  std::mt19937_64 rng(7);
  for (int trial = 0; trial < 200; ++trial) {
    const State s = random_state(rng);
    // One recorded S-box input per partial round. Comparing these as well as the final state shows
    // that both forms agree on each intermediate value, not just at the end.
    std::array<GoldilocksField, 22> sbox_a, sbox_b;
    const State a = poseidon::permute_definition(s, &sbox_a);
    const State b = poseidon::permute_fast_layers(s, &sbox_b);
    ASSERT_EQ(a, b);
    ASSERT_EQ(sbox_a, sbox_b);
    ASSERT_EQ(poseidon::permute(s), a);
  }
}

// The native linear layers of the base-field policy equal the multiply-add layers on raw
// words (canonical values compared), and the fast computation through them equals the
// native permutation.
TEST(Poseidon, NativeLinearLayersMatchMultiplyAdds) {
  std::mt19937_64 rng(5);
  poseidon::NativeLayerOps native;
  poseidon::FieldLayerOps<GoldilocksField> plain;
  for (int trial = 0; trial < 100; ++trial) {
    State s = random_state(rng);
    State a = s, b = s;
    poseidon::layers::mds_layer(native, a);
    poseidon::layers::mds_layer(plain, b);
    ASSERT_EQ(a, b);
    // Each layer starts again from the same state, so a mismatch points at that layer and not at
    // the one before it.
    a = s, b = s;
    poseidon::layers::fast_init_matrix_layer(native, a);
    poseidon::layers::fast_init_matrix_layer(plain, b);
    ASSERT_EQ(a, b);
    // 100 trials cycle through the 22 partial rounds, so each is reached at least four times.
    const size_t k = trial % 22;
    a = s, b = s;
    poseidon::layers::mds_partial_layer_fast(native, a, k);
    poseidon::layers::mds_partial_layer_fast(plain, b, k);
    ASSERT_EQ(a, b) << "partial round " << k;
    std::array<GoldilocksField, 22> sbox_native, sbox_definition;
    // permute_fast works in place, and the original state is still needed for the definition.
    State fast = s;
    poseidon::layers::permute_fast(native, fast, &sbox_native);
    ASSERT_EQ(fast, poseidon::permute_definition(s, &sbox_definition));
    ASSERT_EQ(sbox_native, sbox_definition);
  }
  State s{};
  // 21 is the last valid partial round; the index has to be refused rather than read past the
  // coefficient tables.
  EXPECT_FATAL(poseidon::layers::mds_partial_layer_fast(native, s, 22),
               "index out of bounds: the len is 22 but the index is 22");
}

// The definition over the extension, written with full extension products of the
// embedded table values, against the extension forms of the layers.
ExtState definition_in_extension(ExtState s) {
  auto embed = [](uint64_t c) { return QuadraticExtension::from_base(GoldilocksField{c}); };
  auto pow7 = [](const QuadraticExtension& x) {
    // Seven plain multiplications starting from one, deliberately simple so the reference shares
    // no shortcut with the S-box under test.
    QuadraticExtension y = QuadraticExtension::ONE;
    for (int i = 0; i < 7; ++i) y = y * x;
    return y;
  };
  for (size_t r = 0; r < 30; ++r) {
    for (size_t i = 0; i < 12; ++i) s[i] = s[i] + embed(poseidon::POSEIDON_ROUND_CONSTANTS[12 * r + i]);
    // Rounds 0 to 3 and 26 to 29 apply the S-box to the whole state; the 22 rounds between them
    // apply it to element 0 alone.
    if (r < 4 || r >= 26) {
      for (auto& x : s) x = pow7(x);
    } else {
      s[0] = pow7(s[0]);
    }
    // Each output reads all twelve inputs, so writing into `s` directly would feed new values into
    // later rows.
    ExtState out;
    for (size_t i = 0; i < 12; ++i) {
      out[i] = embed(poseidon::POSEIDON_MDS_DIAG[i]) * s[i];
      // Entry j multiplies element (i + j) % 12, the same circulant as in mds(), written by offset
      // instead of by column.
      for (size_t j = 0; j < 12; ++j) out[i] = out[i] + embed(poseidon::POSEIDON_MDS_CIRC[j]) * s[(i + j) % 12];
    }
    s = out;
  }
  return s;
}

TEST(Poseidon, ExtensionLayersMatchExtensionDefinition) {
  std::mt19937_64 rng(11);
  for (int trial = 0; trial < 20; ++trial) {
    ExtState s;
    // Both coordinates are random, so products mix them and base-field arithmetic alone could not
    // reproduce the result.
    for (auto& x : s) x = QuadraticExtension(GoldilocksField{rng()}, GoldilocksField{rng()});
    const ExtState expected = definition_in_extension(s);
    std::array<QuadraticExtension, 22> sbox_a, sbox_b;
    ASSERT_EQ(poseidon::permute_fast_layers(s, &sbox_b), expected);
    ASSERT_EQ(poseidon::permute_definition(s, &sbox_a), expected);
    ASSERT_EQ(sbox_a, sbox_b);
  }
  // A base state embedded in the extension permutes to the embedded base permutation.
  const State base = random_state(rng);
  // Ties the extension layers to the native base permutation, which the random extension states
  // above do not involve.
  ExtState embedded;
  for (size_t i = 0; i < 12; ++i) embedded[i] = QuadraticExtension::from_base(base[i]);
  const State out = poseidon::permute(base);
  const ExtState ext_out = poseidon::permute_fast_layers(embedded);
  for (size_t i = 0; i < 12; ++i) EXPECT_EQ(ext_out[i], QuadraticExtension::from_base(out[i]));
}

TEST(Poseidon, NonCanonicalWordPermutesLikeItsValue) {
  // The largest value is chosen so that kP + x just fits: 2^64 - 2^32 + 1 plus 2^32 - 2 is 2^64 -
  // 1, the highest 64-bit word.
  for (uint64_t x : {uint64_t{0}, uint64_t{3}, uint64_t{0xfffffffe}}) {
    // Slot 0 is the one that partial rounds send through the S-box; 5 and 11 are reached there by
    // the linear layer alone.
    for (size_t slot : {size_t{0}, size_t{5}, size_t{11}}) {
      State low{}, high{};
      low[slot] = GoldilocksField{x};
      high[slot] = GoldilocksField{kP + x};
      EXPECT_EQ(canonical(poseidon::permute(high)), canonical(poseidon::permute(low))) << x << " in slot " << slot;
    }
  }
}

TEST(Poseidon, RoundCounterBeyondTheTableStops) {
  State s{};
  // Round 29 is the last one and must pass without stopping, which puts the limit exactly between
  // 29 and 30.
  poseidon::constant_layer_field(s, 29);
  // Round 30 would start reading at 12 * 30 = 360, the length of the constant table.
  EXPECT_FATAL(poseidon::constant_layer_field(s, 30), "index out of bounds: the len is 360 but the index is 360");
  ExtState e{};
  EXPECT_FATAL(poseidon::mds_partial_layer_fast_field(e, 22), "index out of bounds: the len is 22 but the index is 22");
}

TEST(Poseidon, HashNoPadOfEmptyIsZero) {
  // With no input the permutation must not run: permuting the zero state gives the nonzero words
  // of the second test vector, whereas the expected digest is zero.
  EXPECT_EQ(PoseidonHash::hash_no_pad({}), snark::hash::HashOut{});
}

}  // namespace
