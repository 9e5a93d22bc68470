// Trace generation: the private shapes refused as error values before any strip is read,
// the blinding cells (one seed, one trace; another seed changes only them), and the 48
// public inputs, the jackpot hash by a second road.
#include <gtest/gtest.h>

#include <functional>

#include "proof/zk_pow/api/proof_hashes.h"
#include "proof/zk_pow/circuit/chip/jackpot/helper.h"
#include "proof/zk_pow/circuit/pearl_trace.h"
#include "tests/proof/support/pearl_stark_checks.h"
#include "tests/proof/support/pearl_stark_fixture.h"

namespace pt = zk_pow::circuit::pearl_trace;
namespace pp = zk_pow::circuit::pearl_program;
using snark_field::GoldilocksField;
using zk_pow::api::proof::PrivateProofParams;
using L = lx_test::PearlLayout;

namespace {

// Built on the first call and kept for the whole run, so the tests share one const fixture and
// must copy its private params before changing them. The messages below pin its shape: 4 A strips
// and 8 B^T strips of 1024 values, 7 external chaining values, no external message and no routing
// strip.
const lx_test::PearlShare& small_share() {
  static const lx_test::PearlShare share = lx_test::make_pearl_share(4, 64, 64, 1024, 64);
  return share;
}
// Cached the same way, but with routing: its one strip of 64 values gives the last two cases
// something to remove or shorten.
const lx_test::PearlShare& moe_share() {
  static const lx_test::PearlShare share = lx_test::make_moe_pearl_share();
  return share;
}

// Packs a digest into eight little-endian words, so bytes 01 02 03 04 become 0x04030201. The
// fourth byte is widened before its shift because a byte promotes to int, where 0x80 << 24 does
// not fit.
std::vector<uint32_t> words_of(const zk_pow::api::proof::Digest32& d) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < 8; ++i) out.push_back(d[4 * i] | d[4 * i + 1] << 8 | d[4 * i + 2] << 16 | uint32_t{d[4 * i + 3]} << 24);
  return out;
}

// Reads eight consecutive public inputs in the form words_of gives a digest, so the two vectors
// compare directly. With 48 inputs in all, offset may be at most 40.
std::vector<uint32_t> pi_words(const pt::PublicInputs& pis, size_t offset) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < 8; ++i) out.push_back(static_cast<uint32_t>(pis[offset + i].to_canonical_u64()));
  return out;
}

}  // namespace

TEST(PearlTrace, PrivateShapesAreCheckedFirst) {
  struct Case {
    const char* name;
    const lx_test::PearlShare* share;
    std::function<void(PrivateProofParams&)> edit;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"a missing A strip", &small_share(), [](PrivateProofParams& p) { p.s_a.pop_back(); },
       "ensure_eq failed: s_a must have h strips || left = 3, right = 4"},
      {"an extra B^T strip", &small_share(), [](PrivateProofParams& p) { p.s_b.push_back(p.s_b[0]); },
       "ensure_eq failed: s_b must have w strips || left = 9, right = 8"},
      {"a short A strip", &small_share(), [](PrivateProofParams& p) { p.s_a[2].pop_back(); },
       "strips has length=1023 but should be 1024"},
      {"a long B^T strip", &small_share(), [](PrivateProofParams& p) { p.s_b[7].push_back(0); },
       "strips has length=1025 but should be 1024"},
      {"A is checked before B^T", &small_share(),
       [](PrivateProofParams& p) {
         // Both matrices are wrong here: B^T strip 0 is empty and A strip 3 has 2000 values.
         // Reporting 2000 shows that A's lengths are checked first, even though its bad strip has
         // the higher index.
         p.s_b[0].clear();
         p.s_a[3].resize(2000);
       },
       "strips has length=2000 but should be 1024"},
      {"an extra external message", &small_share(), [](PrivateProofParams& p) { p.external_msgs.emplace_back(); },
       "ensure_eq failed: external_msgs length mismatch expected=0, found=1 || left = 0, right = 1"},
      {"an extra external chaining value", &small_share(), [](PrivateProofParams& p) { p.external_cvs.emplace_back(); },
       "ensure_eq failed: external_cvs length mismatch expected=7, found=8 || left = 7, right = 8"},
      {"a missing external chaining value", &small_share(), [](PrivateProofParams& p) { p.external_cvs.pop_back(); },
       "ensure_eq failed: external_cvs length mismatch expected=7, found=6 || left = 7, right = 6"},
      {"routing strips without routing", &small_share(), [](PrivateProofParams& p) { p.s_routing.emplace_back(64); },
       "ensure_eq failed: MoE s_routing strips must match num_routing_strips || left = 1, right = 0"},
      {"a missing routing strip", &moe_share(), [](PrivateProofParams& p) { p.s_routing.pop_back(); },
       "ensure_eq failed: MoE s_routing strips must match num_routing_strips || left = 0, right = 1"},
      {"a short routing strip", &moe_share(), [](PrivateProofParams& p) { p.s_routing[0].pop_back(); },
       "routing strip 0 has length=63 but should be 64"},
  };
  for (const Case& c : cases) {
    const auto& share = *c.share;
    // The unedited share has to pass, otherwise a refusal below could not be put down to the edit.
    ASSERT_TRUE(pt::check_private_shapes(share.compiled, share.parsed.private_params).ok()) << c.name;
    PrivateProofParams priv = share.parsed.private_params;
    c.edit(priv);
    const auto status = pt::check_private_shapes(share.compiled, priv);
    // Stops on an unexpected success, because the next line reads the error of a failed status.
    ASSERT_FALSE(status.ok()) << c.name;
    EXPECT_EQ(status.error().message(), c.message) << c.name;
  }
  // The trace generator refuses them with the same error, before reading a strip.
  const auto config = lx_test::fixture_value(zk_pow::circuit::pearl_stark::PearlStarkConfig::from_compiled(small_share().compiled));
  PrivateProofParams priv = small_share().parsed.private_params;
  // Leaves the strip count at 4, so the count check passes and the length check is the one that
  // reports 16.
  priv.s_a[0].resize(16);
  snark::util::TimingTree timing;
  const auto trace =
      pt::build_trace(config, {}, small_share().parsed.public_params, priv, lx_test::seeded_blinding(1), timing);
  ASSERT_FALSE(trace.ok());
  EXPECT_EQ(trace.error().message(), "strips has length=16 but should be 1024");
}

// One seed gives one trace; another changes only the 24 blinding cells and, since the
// byte table counts them, its multiplicity column.
TEST(PearlTrace, BlindingCellsAloneDependOnTheSeed) {
  // Seed 5 runs twice to show that the generator repeats itself; once it does, a difference
  // between a and c can come from the seed alone.
  const auto a = lx_test::generate_full_trace(small_share(), 5);
  const auto b = lx_test::generate_full_trace(small_share(), 5);
  const auto c = lx_test::generate_full_trace(small_share(), 6);
  lx_test::expect_seed_changes_only_blinding<L>(a, b, c,
                                                lx_test::fixture_value(pp::expected_num_rows(small_share().compiled)));
}

TEST(PearlTrace, PublicInputs) {
  for (const lx_test::PearlShare* share : {&small_share(), &moe_share()}) {
    const auto t = lx_test::build_generated_trace(*share);
    const auto& pis = t.trace.public_inputs;
    const auto& pub = share->parsed.public_params;
    // The inputs are laid out as six digests of eight words each, so the offsets step by 8 from 0
    // to 40.
    EXPECT_EQ(pi_words(pis, 0), words_of(share->compiled.job_key));
    EXPECT_EQ(pi_words(pis, 8), words_of(share->compiled.a_noise_seed()));
    EXPECT_EQ(pi_words(pis, 16), words_of(pub.hash_a));
    EXPECT_EQ(pi_words(pis, 24), words_of(pub.hash_b));
    // Without routing params the slot is filled with a zero digest, not dropped, so the jackpot
    // hash stays at offset 40 either way.
    EXPECT_EQ(pi_words(pis, 32), words_of(pub.moe ? pub.moe->hash_routing : zk_pow::api::proof::Digest32{}));
    // The jackpot hash: the trace's compression, and the reference words hashed here.
    const auto& priv = share->parsed.private_params;
    const auto noise = zk_pow::circuit::pearl_noise::compute_noise(share->compiled);
    // Recomputes the words from the strips and the noise without reading the trace, so a wrong
    // trace value cannot slip into the expected hash.
    const auto words = zk_pow::circuit::chip::jackpot::helper::compute_jackpot(share->compiled, priv.s_a, priv.s_b, noise);
    EXPECT_EQ(pi_words(pis, 40),
              words_of(zk_pow::api::proof_utils::compute_jackpot_hash(words, share->compiled.a_noise_seed())));
  }
}
