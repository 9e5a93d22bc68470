// The reference miner against the plain-proof checks: its proofs parse, their
// recomputed jackpot hashes meet the target (and invert-mined ones fail it), its MoE
// proofs carry consistent routing, the tile partition and the fold edges, and every
// input that could never hit or could not be handled is refused with its error.
#include "proof/zk_pow/ffi/mine.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "proof/zk_pow/api/proof_hashes.h"
#include "proof/zk_pow/api/public_params.h"
#include "proof/zk_pow/api/sanity_checks.h"
#include "proof/zk_pow/circuit/chip/jackpot/helper.h"
#include "proof/zk_pow/circuit/compiled_public_params.h"
#include "proof/zk_pow/circuit/pearl_noise.h"
#include "proof/zk_pow/ffi/parse_proof.h"
#include "tests/proof/support/mined_share_fixture.h"

namespace mine = zk_pow::ffi::mine;
namespace pp = zk_pow::ffi::plain_proof;
namespace sc = zk_pow::api::sanity_checks;
using zk_pow::api::proof::MiningConfiguration;
using zk_pow::api::proof::PeriodicPattern;

namespace {

// The landed checks' road: parse, compile, noise, fold, keyed hash, target test.
platform::Status recheck(const pp::PlainProof& proof, const zk_pow::api::proof::IncompleteBlockHeader& header) {
  LX_TRY_ASSIGN(pp::ParsedProof parsed, pp::parse_proof(proof, header, false));
  LX_TRY_ASSIGN(auto compiled, zk_pow::api::proof::compile(parsed.public_params));
  const auto noise = zk_pow::circuit::pearl_noise::compute_noise(compiled);
  const auto words = zk_pow::circuit::chip::jackpot::helper::compute_jackpot(compiled, parsed.private_params.s_a,
                                                                            parsed.private_params.s_b, noise);
  // The parser leaves hash_jackpot filled with 0xFF, so the recomputed hash must be stored before
  // the target test, or that test would judge the filler and not the tile.
  parsed.public_params.hash_jackpot = zk_pow::api::proof_utils::compute_jackpot_hash(words, compiled.a_noise_seed());
  return sc::check_jackpot_against_nbits(parsed.public_params);
}

// The noise seed c of a proof, from its two roots.
mine::Digest32 jackpot_key(const pp::PlainProof& proof, const mine::Digest32& job_key) {
  // The order of hashing matters: the job key is joined with the root of B^T first, and the result
  // with the root of A. Swapping the roots gives another key and so another jackpot hash.
  const auto cb = zk_pow::api::proof_utils::hash_pair(job_key, proof.bt.proof.root);
  return zk_pow::api::proof_utils::hash_pair(cb, proof.a.proof.root);
}

// Half-open and ascending: range(0, 8) is 0 to 7, and from >= to gives an empty list.
std::vector<uint64_t> range(uint64_t from, uint64_t to) {
  std::vector<uint64_t> v;
  for (uint64_t i = from; i < to; ++i) v.push_back(i);
  return v;
}

// The defaults give four experts with each token routed to two of them, which satisfies the
// miner's rule 0 < top_k < e.
MiningConfiguration moe_config(uint16_t e = 4, uint16_t top_k = 2) {
  MiningConfiguration c = lx_test::contiguous_8x8_config();
  c.moe = zk_pow::api::proof::MoeConfig{e, top_k};
  return c;
}

}  // namespace

TEST(ReferenceMiner, ProofsPassTheChecksAndInvertedOnesFailTheJackpot) {
  for (uint64_t seed = 1; seed <= 16; ++seed) {
    const auto hit = lx_test::mined_share(seed);
    EXPECT_EQ(hit.proof.m, 16u);
    EXPECT_EQ(hit.proof.k, 1024u);
    EXPECT_EQ(hit.proof.rank, 64u);
    EXPECT_FALSE(hit.proof.moe.has_value());
    auto status = recheck(hit.proof, hit.header);
    EXPECT_TRUE(status.ok()) << seed << ": " << status.error().message();

    // The third argument of mined_share's wider form is not needed here; true asks for a tile that
    // misses the target. Such a share must still parse, so that the failure below can come only
    // from the jackpot hash.
    const auto miss = lx_test::mined_share(seed, true);
    ASSERT_TRUE(pp::parse_proof(miss.proof, miss.header, false).ok()) << seed;
    status = recheck(miss.proof, miss.header);
    ASSERT_FALSE(status.ok()) << seed;
    EXPECT_EQ(status.error().message(), "Jackpot condition not satisfied: hash does not meet difficulty target");
  }
}

TEST(ReferenceMiner, SeededAttemptsRepeatAndMineTakesItsOwnSeed) {
  // One seed must give one proof, field for field. The other tests that call mined_share with
  // fixed seeds depend on this to repeat from run to run.
  const auto a = lx_test::mined_share(5), b = lx_test::mined_share(5);
  EXPECT_EQ(a.proof, b.proof);
  // mine() accepts no generator, so its proof cannot be compared with a fixed one. It is judged by
  // the same recheck as the seeded shares.
  auto mined = mine::mine(16, 16, 1024, lx_test::mined_header(), lx_test::contiguous_8x8_config(), std::nullopt, false);
  ASSERT_TRUE(mined.ok()) << mined.error().message();
  EXPECT_TRUE(recheck(mined.value(), lx_test::mined_header()).ok());
  // Without an expert pair mine_moe is mine.
  auto plain = mine::mine_moe(16, 16, 1024, lx_test::mined_header(), lx_test::contiguous_8x8_config(), std::nullopt,
                              false);
  ASSERT_TRUE(plain.ok()) << plain.error().message();
  EXPECT_FALSE(plain->moe.has_value());
  EXPECT_TRUE(recheck(plain.value(), lx_test::mined_header()).ok());
}

TEST(ReferenceMiner, MixtureOfExpertsProofsCarryEveryTokenTwice) {
  constexpr uint64_t kM = 16;
  // mine_moe accepts no seed either, so several runs are made to look at more than one routing.
  for (int run = 0; run < 4; ++run) {
    auto mined = mine::mine_moe(kM, 16, 1024, lx_test::mined_header(), moe_config(), std::nullopt, false);
    ASSERT_TRUE(mined.ok()) << mined.error().message();
    const pp::PlainProof& p = mined.value();
    ASSERT_TRUE(p.moe.has_value());
    EXPECT_EQ(p.moe->e, 4u);
    EXPECT_EQ(p.moe->top_k, 2u);
    ASSERT_EQ(p.moe->routing_end_offsets.size(), 4u);
    // The offsets are cumulative ends, so the last equals the number of entries: 16 tokens times
    // top_k 2 is 32.
    EXPECT_EQ(p.moe->routing_end_offsets.back(), 2 * kM);
    auto status = recheck(p, lx_test::mined_header());
    EXPECT_TRUE(status.ok()) << status.error().message();
    // 32 entries of 4 bytes: the routing proof opens the one chunk, so every list shows.
    const auto bytes = p.moe->routing_proof.extract_bytes(0, 4 * 2 * kM).value();
    std::map<uint32_t, int> lists_holding;
    // Entries are little-endian 32-bit words: entry i starts at byte 4 * i, and the bytes 05 00 00
    // 00 read as token 5.
    auto entry = [&](uint32_t i) {
      return uint32_t{bytes[4 * i]} | bytes[4 * i + 1] << 8 | bytes[4 * i + 2] << 16 | bytes[4 * i + 3] << 24;
    };
    // A list begins where the one before it ended, so only the end offsets are stored. Equal
    // neighbouring offsets mean an empty list, which the inner loop skips.
    uint32_t begin = 0;
    for (uint32_t end : p.moe->routing_end_offsets) {
      for (uint32_t i = begin; i < end; ++i) {
        // The first entry of a list has no predecessor in that list; comparing it with the last
        // entry of the previous list would fail wrongly. Within a list the order is strict, so a
        // token cannot occur twice there, and a count of 2 below means two different experts.
        if (i > begin) {
          EXPECT_GT(entry(i), entry(i - 1)) << "lists ascend";
        }
        ++lists_holding[entry(i)];
      }
      begin = end;
    }
    // 32 entries spread over 16 distinct tokens, with each counted twice, account for the whole
    // routing.
    ASSERT_EQ(lists_holding.size(), kM);
    for (const auto& [token, count] : lists_holding) EXPECT_EQ(count, 2) << token;
  }
}

TEST(ReferenceMiner, PartitionFoldAndInnerLengthEdges) {
  // (1, 8), (8, 1), (8, 1) over 16: two tiles of eight contiguous rows.
  EXPECT_EQ(mine::threads_partition(lx_test::contiguous_8(), 16).value(),
            (std::vector<std::vector<uint64_t>>{range(0, 8), range(8, 16)}));
  const auto cutlass = PeriodicPattern::from_list({0, 1, 2, 3, 16, 17, 18, 19}).value();
  // The pattern has a period of 32 and eight rows per tile, so 64 rows split into 64 / 8 = 8
  // tiles, four in each period.
  EXPECT_EQ(mine::threads_partition(cutlass, 64).value().size(), 8u);
  // Tiles are listed by period and then by offset: the first four start at rows 0, 4, 8 and 12, so
  // index 4 is the first tile of the second period, shifted by 32.
  EXPECT_EQ(mine::threads_partition(cutlass, 64).value()[4], (std::vector<uint64_t>{32, 33, 34, 35, 48, 49, 50, 51}));

  // The fold over k = 130 never reaches columns 128 and 129.
  std::vector<int16_t> a(2 * 130), b(2 * 130);
  // Fixed pseudo-random entries: the remainder is 0 to 382, so after subtracting 191 the values
  // lie in [-191, 191] and are the same in each run.
  for (size_t i = 0; i < a.size(); ++i) {
    a[i] = static_cast<int16_t>(i * 7919 % 383) - 191;
    b[i] = static_cast<int16_t>(i * 104729 % 383) - 191;
  }
  // The stride is separate from k, so a fold can use fewer columns than a row holds, as with k =
  // 32 over rows of 130. The row pointers point into the by-value copies, which live until the
  // fold returns. Two rows against two columns need the four accumulators.
  auto fold = [&](uint64_t k, std::vector<int16_t> av, std::vector<int16_t> bv, uint64_t stride) {
    std::vector<const int16_t*> ar{av.data(), av.data() + stride}, br{bv.data(), bv.data() + stride};
    std::vector<uint32_t> acc(4);
    return zk_pow::circuit::chip::jackpot::helper::fold_noisy_tile(k, 64, ar, br, acc);
  };
  auto a_changed = a, b_changed = b;
  // Columns 128 and 129 of both rows: the second row starts at 130, so its pair is 258 and 259.
  // With a step of 64, k = 130 holds two whole steps, which end at column 127.
  for (size_t t : {128, 129, 258, 259}) a_changed[t] = b_changed[t] = 99;
  const auto words = fold(130, a, b, 130);
  EXPECT_EQ(words, fold(130, a_changed, b_changed, 130));
  // Guards the comparison above: a fold that returned zero words for everything would pass it too.
  EXPECT_NE(words, (zk_pow::circuit::chip::jackpot::helper::JackpotWords{}));
  // k = 32 is shorter than one step of 64, so nothing is folded and the words stay zero.
  EXPECT_EQ(fold(32, a, b, 130), (zk_pow::circuit::chip::jackpot::helper::JackpotWords{}));

  // The matrices use the k argument: k = 130 mines under a configuration of k 1024,
  // and k = 32 below the rank hashes 64 zero bytes, hit or miss by that hash alone.
  const MiningConfiguration config = lx_test::contiguous_8x8_config();
  const auto job_key = mine::compute_job_key(lx_test::mined_header(), config);
  // The matrices have 130 columns while the configuration, and with it the job key, still says
  // 1024. The trees must therefore verify under the key of the unchanged configuration.
  const auto odd = lx_test::mined_share(3, false, 16, 16, 130);
  EXPECT_EQ(odd.proof.k, 130u);
  // 16 x 130 is 2080 bytes: two full chunks of 1024 and a third for the last 32 bytes.
  EXPECT_EQ(odd.proof.a.proof.total_leaves, 3u);  // 16 x 130 bytes
  EXPECT_TRUE(odd.proof.a.proof.verify(job_key));
  EXPECT_TRUE(odd.proof.bt.proof.verify(job_key));
  // The factor comes from the configuration, whose k is 1024, and not from the k argument. That is
  // why mining with k = 32 below still has a target of 2^255, while a configuration with k = 32 is
  // refused in the next test for a target of 0.
  const platform::U256 target = sc::scale_target(lx_test::kHalfHitNbits, sc::block_factor(config));
  EXPECT_EQ(target, platform::U256(1).shl(255));
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    for (bool invert : {false, true}) {
      const auto s = lx_test::mined_share(seed, invert, 16, 16, 32);
      // The empty braces are the all-zero words that a fold below the rank yields, so the hash
      // varies only with the key, which depends on the two matrix roots.
      const auto hash = zk_pow::api::proof_utils::compute_jackpot_hash({}, jackpot_key(s.proof, job_key));
      // A hash equal to the target counts as a hit. An inverted share must lie strictly above it.
      EXPECT_EQ(sc::hash_as_number(hash) <= target, !invert) << seed;
    }
  }
}

TEST(ReferenceMiner, RefusesWhatCouldNeverHitBeforeTheFirstAttempt) {
  // Each case edits a valid set of arguments by reference, so it names only what it changes and
  // the expected error belongs to that change.
  struct Case {
    const char* what;
    std::function<void(uint64_t& m, uint64_t& n, uint64_t& k, MiningConfiguration& c, mine::ValueRange& range,
                       bool& invert, uint32_t& nbits)>
        edit;
    const char* error;
  };
  // Cases that set c.moe go through mine_moe, the others through the plain miner. A case that
  // needs MoE for its check to be reached sets it together with the value under test.
  const Case cases[] = {
      {"empty value range", [](auto&, auto&, auto&, auto&, auto& r, auto&, auto&) { r = {5, 4}; },
       "value range is empty: lo=5 > hi=4"},
      {"rank 0", [](auto&, auto&, auto&, auto& c, auto&, auto&, auto&) { c.rank = 0; }, "rank must be non-zero"},
      {"rank 96", [](auto&, auto&, auto&, auto& c, auto&, auto&, auto&) { c.rank = 96; },
       "rank must be a power of two >= 2 for the noise || r=96"},
      {"k 0", [](auto&, auto&, auto& k, auto&, auto&, auto&, auto&) { k = 0; }, "k must be in [1, 2^32) || k=0"},
      {"zero row level", [](auto&, auto&, auto&, auto& c, auto&, auto&, auto&) { c.rows_pattern.levels[1].step = 0; },
       "rows pattern has a level of period 0"},
      {"zero column period",
       [](auto&, auto&, auto&, auto& c, auto&, auto&, auto&) { c.cols_pattern.levels[2].count = 0; },
       "cols pattern has a level of period 0"},
      {"m not whole periods", [](auto& m, auto&, auto&, auto&, auto&, auto&, auto&) { m = 12; },
       "total_dimension must be divisible by pattern period"},
      {"n not whole periods", [](auto&, auto& n, auto&, auto&, auto&, auto&, auto&) { n = 20; },
       "total_dimension must be divisible by pattern period"},
      {"m 0", [](auto& m, auto&, auto&, auto&, auto&, auto&, auto&) { m = 0; },
       "no tile to search: m and n must be non-zero"},
      {"n 0", [](auto&, auto& n, auto&, auto&, auto&, auto&, auto&) { n = 0; },
       "no tile to search: m and n must be non-zero"},
      {"zero target", [](auto&, auto&, auto&, auto&, auto&, auto&, auto& nbits) { nbits = 0x1F800000; },
       "the scaled target is 0: no tile can meet it"},
      // A dot-product length below the rank leaves no work to scale the target by.
      {"zero factor", [](auto&, auto&, auto&, auto& c, auto&, auto&, auto&) { c.k = 32; },
       "the scaled target is 0: no tile can meet it"},
      {"saturated target inverted",
       [](auto&, auto&, auto&, auto&, auto&, auto& invert, auto& nbits) {
         // No hash can exceed 2^256 - 1, so a search for a tile that misses this target would
         // never end. The same target without invert is met by each tile.
         invert = true;
         nbits = 0x207FFFFF;
       },
       "the scaled target is 2^256 - 1: every tile meets it"},
      {"top_k 0", [](auto&, auto&, auto&, auto& c, auto&, auto&, auto&) { c.moe = {4, 0}; }, "top_k must be in (0, e)"},
      {"top_k e", [](auto&, auto&, auto&, auto& c, auto&, auto&, auto&) { c.moe = {4, 4}; }, "top_k must be in (0, e)"},
      {"m below the rows period",
       [](auto& m, auto&, auto&, auto& c, auto&, auto&, auto&) {
         // Seven rows do not fill one pattern period of 8, so no expert could hold a whole tile.
         c.moe = {4, 2};
         m = 7;
       },
       "no tile to search: m=7 is below the rows pattern period 8"},
      {"token count past u32",
       [](auto& m, auto&, auto&, auto& c, auto&, auto&, auto&) {
         // 2^32 is one more than a u32 can count. The refusal has to come before any matrix is
         // built, since 2^32 rows of 1024 entries would need terabytes.
         c.moe = {4, 2};
         m = uint64_t{1} << 32;
       },
       "expert token count exceeds u32"},
      {"routing offset past u32",
       [](auto& m, auto&, auto&, auto& c, auto&, auto&, auto&) {
         // The token count 2^31 still fits in a u32, so this case passes the check above it. The
         // last routing offset does not fit: 2^31 * 2 = 2^32.
         c.moe = {4, 2};
         m = uint64_t{1} << 31;
       },
       "cumulative routing offset exceeds u32; m * top_k too large"},
  };
  for (const Case& c : cases) {
    // The arguments are set afresh for each case, so an edit cannot carry over to the next one.
    uint64_t m = 16, n = 16, k = 1024;
    MiningConfiguration config = lx_test::contiguous_8x8_config();
    mine::ValueRange range;
    bool invert = false;
    uint32_t nbits = lx_test::kHalfHitNbits;
    c.edit(m, n, k, config, range, invert, nbits);
    // The header is built after the edit because nbits reaches the miner only through it.
    const auto header = lx_test::mined_header(nbits);
    auto rng = platform::random::ChaCha20Rng::from_u64(1);
    if (config.moe) {
      auto r = mine::mine_moe(m, n, k, header, config, range, invert);
      ASSERT_FALSE(r.ok()) << c.what;
      EXPECT_EQ(r.error().message(), c.error) << c.what;
    } else {
      // A single attempt and the mining loop must refuse with the same message. The loop matters
      // most: without the refusal it would go on trying inputs that can never succeed.
      auto one = mine::try_mine_one(rng, m, n, k, header, config, range, invert);
      ASSERT_FALSE(one.ok()) << c.what;
      EXPECT_EQ(one.error().message(), c.error) << c.what;
      auto all = mine::mine(m, n, k, header, config, range, invert);
      ASSERT_FALSE(all.ok()) << c.what;
      EXPECT_EQ(all.error().message(), c.error) << c.what;
    }
  }
}
