// The BLAKE3 chip's trace: its round function against the BLAKE3 library, the message
// permutation, and the filled traces of real commitment programs (every compression
// against the library, the public hashes on their rows, the round messages), with the
// chip's constraints vanishing on every row pair; the edges of the fill and its stops.
#include "proof/zk_pow/circuit/chip/blake3/trace.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/proof/support/blake3_chip_oracle.h"
#include "tests/support/fatal.h"

namespace b3 = zk_pow::circuit::chip::blake3;
namespace pp = zk_pow::circuit::pearl_program;
using snark_field::GoldilocksField;

namespace {

TEST(Blake3Trace, ConstantsAreTheLibrarys) {
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(blake3_raw::kIv[i], IV[i]);
  for (size_t i = 0; i < 16; ++i) EXPECT_EQ(blake3_raw::kMsgPermutation[i], MSG_SCHEDULE[1][i]);
  EXPECT_EQ(blake3_raw::kChunkStart | blake3_raw::kChunkEnd | blake3_raw::kRoot | blake3_raw::kKeyedHash, 27);
  EXPECT_EQ(blake3_raw::kParent, PARENT);
}

// Seven rounds over P^k(m) and the final XOR are the library's compression, on random
// chaining values, blocks, 48-bit counters, block lengths and flags.
TEST(Blake3Trace, RoundsAreTheLibrarysCompression) {
  std::mt19937_64 rng(21);
  for (int trial = 0; trial < 300; ++trial) {
    b3::Words8 cv{};
    for (auto& w : cv) w = static_cast<uint32_t>(rng());
    uint8_t block[64];
    for (auto& b : block) b = static_cast<uint8_t>(rng());
    pp::Blake3Tweak tweak{static_cast<uint32_t>(rng()), static_cast<uint32_t>(rng() % 65),
                          trial % 3 == 0 ? 27u : static_cast<uint32_t>(rng() % 32), static_cast<uint16_t>(rng())};
    if (trial == 1) tweak.counter_high = 0;
    b3::Words16 m{};
    for (size_t i = 0; i < 16; ++i)
      for (size_t j = 0; j < 4; ++j) m[i] |= static_cast<uint32_t>(block[4 * i + j]) << (8 * j);

    b3::Words16 state = b3::blake3_initial_state(cv, tweak);
    b3::Words16 msg = m;
    for (int round = 0; round < 7; ++round) {
      const b3::Words16 before = state;
      const auto halves = b3::compute_blake3_round(state, msg);
      ASSERT_EQ(halves[3], state);
      // The first half-step changes only the a, b, c, d words of the column functions.
      ASSERT_NE(halves[0], before);
      msg = b3::blake3_permute_msg(msg);
    }
    b3::Words8 out{};
    for (size_t k = 0; k < 8; ++k) out[k] = state[k] ^ state[k + 8];

    uint32_t lib[8];
    std::copy(cv.begin(), cv.end(), lib);
    const uint64_t counter = uint64_t{tweak.counter_low} | uint64_t{tweak.counter_high} << 32;
    blake3_compress_in_place(lib, block, static_cast<uint8_t>(tweak.block_len), counter, static_cast<uint8_t>(tweak.flags));
    for (size_t k = 0; k < 8; ++k) ASSERT_EQ(out[k], lib[k]) << trial;
    ASSERT_EQ(b3::blake3_compress_words(cv, m, tweak), out);
  }
}

TEST(Blake3Trace, MessagePermutation) {
  b3::Words16 in{};
  for (uint32_t i = 0; i < 16; ++i) in[i] = 100 + i;
  const auto inv = b3::blake3_inverse_permute_msg(in);
  EXPECT_EQ(inv[0], in[5]);
  EXPECT_EQ(inv[1], in[8]);
  EXPECT_EQ(inv[2], in[0]);
  EXPECT_EQ(b3::blake3_permute_msg(inv), in);
  b3::Words16 p = in;
  for (int k = 1; k <= 8; ++k) {
    p = b3::blake3_permute_msg(p);
    EXPECT_EQ(p == in, k == 8) << "σ has order 8: P^" << k;
    if (k == 7) {
      EXPECT_EQ(p, inv);
    }
  }
  const b3::Words16 shifted = b3::shift_buffer(in);
  for (size_t i = 0; i < 14; ++i) EXPECT_EQ(shifted[i], in[i + 2]);
  EXPECT_EQ(shifted[14], 0u);
  EXPECT_EQ(shifted[15], 0u);
}

TEST(Blake3Trace, StateBlockLayout) {
  std::vector<GoldilocksField> row(1336);
  b3::Words16 s{};
  for (uint32_t i = 0; i < 16; ++i) s[i] = 0x01000001u * (i + 1);
  b3::write_blake3_state(row, 392, s);
  EXPECT_EQ(row[392 + 3].value, s[3]);
  EXPECT_EQ(row[392 + 4].value, 1u);           // word 4, bit 0
  EXPECT_EQ(row[392 + 4 + 24].value, 1u);      // word 4, bit 24
  EXPECT_EQ(row[392 + 4 + 32 + 1].value, 1u);  // word 5 = 0x02000002, bit 1
  EXPECT_EQ(row[392 + 132].value, s[8]);
  EXPECT_EQ(row[392 + 136 + 96 + 4].value, 1u);   // word 15 = 0x10000010, bit 4
  EXPECT_EQ(row[392 + 136 + 96 + 28].value, 1u);  // and bit 28
  EXPECT_EQ(b3::read_blake3_state(row, 392), s);
  EXPECT_FATAL(b3::write_blake3_state(row, 1100, s), "range end index 1364 out of range for slice of length 1336");
}

TEST(Blake3Trace, RealCommitmentProgram) {
  const auto t = lx_test::make_blake_trace(lx_test::make_pearl_share(4, 64, 64, 1024, 64));
  ASSERT_EQ(t.share.compiled.program.instructions.size(), 209u);
  ASSERT_EQ(t.rows, 8192u);
  lx_test::check_blake_trace(t);
  lx_test::check_blake_constraints(t);
}

TEST(Blake3Trace, MoeCommitmentProgram) {
  const auto t = lx_test::make_blake_trace(lx_test::make_moe_pearl_share());
  lx_test::check_blake_trace(t);
  lx_test::check_blake_constraints(t);
}

// Hand-made traces over the layout's width: records, input bytes and a share's keys.
struct SmallTrace {
  lx_test::PartialTrace t;
  explicit SmallTrace(size_t rows) {
    t.share = lx_test::make_pearl_share(4, 64, 64, 1024, 64);
    t.rows = rows;
    t.cells.assign(rows * lx_test::PearlLayout::kNumColumns, GoldilocksField::ZERO);
    t.blake.assign(rows, pp::BlakeRoundLogic{});
  }
  // An eight-row compression of input bytes from row s.
  void compression(size_t s, uint32_t seed) {
    for (size_t z = 0; z < 8; ++z) {
      auto& rec = t.blake[s + z];
      rec.position = z + 1;
      rec.msg_source = pp::kMsgMatrix;
      for (size_t b = 0; b < 8; ++b)
        t.row(s + z)[lx_test::PearlLayout::kInputBytes + b] = GoldilocksField{(seed * 31 + 7 * z + b) & 0xff};
    }
    t.blake[s].tweak = pp::Blake3Tweak{seed, 64, 11, 3};
  }
  // The two control cells the chip's constraints read, as the preprocessing sets them:
  // the first-round flag and the link or tweak column.
  void fill() {
    for (size_t r = 0; r < t.rows; ++r) {
      const auto& rec = t.blake[r];
      const auto& prev = t.blake[(r + t.rows - 1) % t.rows];
      t.row(r)[21] = GoldilocksField{rec.position == 1 ? 1u : 0u};
      t.row(r)[95] = GoldilocksField{rec.linked ? rec.linked_row : (prev.tweak ? *prev.tweak : pp::Blake3Tweak::none()).packed()};
    }
    b3::fill_blake_data(t.view(), t.blake, t.share.compiled);
  }
};

// Window columns: each row's window is the previous one shifted by two words, the wrap
// from the last row to row 0 included.
void check_window_shifts(const lx_test::PartialTrace& t) {
  for (size_t r = 0; r < t.rows; ++r) {
    const auto w = lx_test::cell_words(t, r, lx_test::PearlLayout::kMsgWindow);
    const auto n = lx_test::cell_words(t, (r + 1) % t.rows, lx_test::PearlLayout::kMsgWindow);
    for (size_t i = 0; i < 14; ++i) ASSERT_EQ(n[i], w[i + 2]) << "row " << r << " word " << i;
  }
}

TEST(Blake3Trace, PaddingRowsOnly) {
  SmallTrace s(16);
  s.fill();
  lx_test::check_blake_constraints(s.t);
  const auto key = lx_test::digest_words(s.t.share.compiled.job_key);
  const auto state = b3::read_blake3_state(s.t.row(5), lx_test::PearlLayout::kState);
  for (size_t k = 0; k < 8; ++k) EXPECT_EQ(state[k], key[k]);
  for (size_t k = 0; k < 4; ++k) EXPECT_EQ(state[8 + k], blake3_raw::kIv[k]);
  // A one-row compression without a tweak: counter 0, 64 bytes, no flags.
  EXPECT_EQ(state[12], 0u);
  EXPECT_EQ(state[13], 0u);
  EXPECT_EQ(state[14], 64u);
  EXPECT_EQ(state[15], 0u);
  const auto out = lx_test::xor_output_words(s.t, 5);
  for (size_t k = 0; k < 8; ++k) EXPECT_EQ(out[k], state[k] ^ state[k + 8]);
}

// The last compression ends on the last row: it is completed against row 0, and the
// left parts of its window reach rows 0..6.
TEST(Blake3Trace, LastCompressionWrapsToRowZero) {
  SmallTrace s(24);
  s.compression(0, 1);
  s.compression(16, 2);
  s.t.blake[16].tweak->flags = 27;
  s.t.blake[16].use_commitment_hash = 1;
  s.fill();
  lx_test::check_blake_constraints(s.t);
  check_window_shifts(s.t);
  const auto last_window = lx_test::cell_words(s.t, 23, lx_test::PearlLayout::kMsgWindow);
  EXPECT_EQ(lx_test::cell_words(s.t, 0, lx_test::PearlLayout::kMsgWindow)[0], last_window[2]);
  EXPECT_EQ(lx_test::cell_words(s.t, 6, lx_test::PearlLayout::kMsgWindow)[0], last_window[14]);
  // Both compressions are the library's.
  for (size_t first : {size_t{0}, size_t{16}}) {
    const auto msg = lx_test::cell_words(s.t, first, lx_test::PearlLayout::kRoundMsg);
    uint8_t block[64];
    for (size_t i = 0; i < 64; ++i) block[i] = static_cast<uint8_t>(msg[i / 4] >> (8 * (i % 4)));
    auto cv = first == 0 ? lx_test::digest_words(s.t.share.compiled.job_key)
                         : lx_test::digest_words(s.t.share.compiled.a_noise_seed());
    const auto& tw = *s.t.blake[first].tweak;
    blake3_compress_in_place(cv.data(), block, 64, uint64_t{tw.counter_low} | uint64_t{tw.counter_high} << 32,
                             static_cast<uint8_t>(tw.flags));
    EXPECT_EQ(lx_test::xor_output_words(s.t, first + 7), cv) << first;
  }
}

TEST(Blake3Trace, FillStops) {
  {
    SmallTrace s(16);
    s.compression(0, 1);
    s.t.blake[0].tweak.reset();
    EXPECT_FATAL(s.fill(), "BLAKE3 trace row 0: an eight-row compression needs a tweak on its first row");
  }
  {
    SmallTrace s(16);
    s.compression(0, 1);
    s.t.blake[9].linked = 1;
    s.t.blake[9].linked_row = 3;
    EXPECT_FATAL(s.fill(), "BLAKE3 trace row 9: linked_row 3 is not the output row of an earlier eight-row compression");
  }
  {
    SmallTrace s(16);
    s.t.blake[4].msg_source = pp::kMsgLinkedHalf;
    s.t.blake[4].msg_row = 40;
    EXPECT_FATAL(s.fill(), "BLAKE3 trace row 4: msg_row 40 is not the output row of an earlier eight-row compression");
  }
  {
    SmallTrace s(16);
    s.compression(0, 1);
    s.t.blake[3].linked = 1;
    s.t.blake[3].linked_row = 7;  // a later row
    EXPECT_FATAL(s.fill(), "BLAKE3 trace row 3: linked_row 7 is not the output row of an earlier eight-row compression");
  }
  {
    SmallTrace s(16);
    s.t.blake[2].position = 5;
    EXPECT_FATAL(s.fill(), "BLAKE3 trace row 2: a compression of 5 rows cannot end here");
  }
  {
    SmallTrace s(16);
    s.t.blake.resize(15);
    EXPECT_FATAL(s.fill(), "BLAKE3 trace: 15 round records for 16 rows");
  }
}

}  // namespace
