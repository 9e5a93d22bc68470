// The v1 plain verifier on real shares (mined on the CPU, built by the test fixture
// over every tile layout, built by the library from a device-style witness) and on
// changed ones, each refused with its message; its jackpot hash is the one the current
// version's recomputation gives.
#include "proof/zk_pow/v1/api/verify.h"

#include <gtest/gtest.h>

#include <string>

#include "proof/ffi/lx_proof.h"
#include "proof/platform/base64.h"
#include "proof/zk_pow/api/proof_hashes.h"
#include "proof/zk_pow/api/public_params.h"
#include "proof/zk_pow/circuit/chip/jackpot/helper.h"
#include "proof/zk_pow/circuit/pearl_noise.h"
#include "proof/zk_pow/ffi/parse_proof.h"
#include "proof/zk_pow/v1/api/plain_proof.h"
#include "proof/zk_pow/v1/circuit/pearl_noise.h"
#include "tests/proof/support/blake3_tree_reference.h"
#include "tests/proof/support/plain_proof_fixture.h"
#include "tests/proof/support/v1_share_fixture.h"

namespace v1 = zk_pow::v1::api::proof;

namespace vv = zk_pow::v1::api::verify;
namespace pp = zk_pow::ffi::plain_proof;
using zk_pow::api::proof::Digest32;

namespace {

constexpr uint32_t kEasiest = 0x207FFFFF;  // saturates every bound
constexpr uint32_t kHardest = 0x03000001;  // target 1 before scaling

// The default override saturates the bound, so no hash can miss it and any error must come from
// another check. Passing std::nullopt instead falls back to the header's own nbits.
std::string verify_error(const lx_test::V1Share& s, std::optional<uint32_t> nbits = kEasiest) {
  auto r = vv::verify_plain_proof(s.header, s.proof, nbits);
  return r.ok() ? "ok" : r.error().message();
}

// The current version's recomputation of the jackpot hash, unsalted.
Digest32 current_jackpot_hash(const pp::PlainProof& proof, const zk_pow::api::proof::IncompleteBlockHeader& header) {
  // Parsing also yields the strips s_a and s_b. Together with the noise from the compiled
  // parameters they are all the fold needs, so the hash is recomputed from the proof and header
  // alone.
  auto parsed = pp::parse_proof(proof, header, false).value();
  const auto compiled = zk_pow::api::proof::compile(parsed.public_params).value();
  const auto noise = zk_pow::circuit::pearl_noise::compute_noise(compiled);
  const auto words = zk_pow::circuit::chip::jackpot::helper::compute_jackpot(compiled, parsed.private_params.s_a,
                                                                            parsed.private_params.s_b, noise);
  // The words are hashed together with the A noise seed, so a difference in how the two versions
  // derive that seed would change the hash even if the folded words agreed.
  return zk_pow::api::proof_utils::compute_jackpot_hash(words, compiled.a_noise_seed());
}

// The v1 road to the same hash: v1 parse, compile, noise, the shared fold and hash.
Digest32 v1_jackpot_hash(const pp::PlainProof& proof, const zk_pow::api::proof::IncompleteBlockHeader& header) {
  // The fold is the same function as in the current road. A mismatch between the two digests
  // therefore points to the parse, the compile step, the noise or the final hash.
  auto parsed = zk_pow::v1::api::plain_proof::parse_plain_proof(header, proof).value();
  const auto compiled = parsed.public_params.compile().value();
  const auto noise = zk_pow::v1::circuit::pearl_noise::compute_noise(compiled).value();
  const auto words = zk_pow::circuit::chip::jackpot::helper::compute_jackpot(compiled, parsed.private_params.s_a,
                                                                            parsed.private_params.s_b, noise);
  return zk_pow::v1::api::proof_utils::compute_jackpot_hash(words, compiled.a_noise_seed());
}

// A 4096-row tile: 8 x 8 contiguous, k 1024, rank 64, in 16 x 16 matrices.
lx_test::V1Share small_share(const std::function<void(lx_test::V1Share&)>& edit = {}) {
  // The tile covers rows 8 to 15 and columns 0 to 7. With k 1024 one row of A is exactly one
  // 1024-byte leaf, which keeps the offsets in the tests below easy to work out. The edit changes
  // the matrices before the proof is built, so an edited share still has matching roots.
  return lx_test::make_v1_share(16, 16, 1024, 64, lx_test::index_run(8, 8), lx_test::index_run(0, 8), 21, edit);
}

}  // namespace

TEST(V1VerifyPlainProof, MinedSharesPassAndInvertedOnesFailTheJackpot) {
  for (uint64_t seed = 1; seed <= 8; ++seed) {
    const auto hit = lx_test::mined_share(seed);
    // No override is passed, so the share has to meet the difficulty in its own header, as a real
    // one would.
    auto r = vv::verify_plain_proof(hit.header, hit.proof);
    EXPECT_TRUE(r.ok()) << seed << ": " << r.error().message();
    // Passing the verifier would not show that the right hash was tested, so the digest is also
    // compared between the two recomputations.
    EXPECT_EQ(v1_jackpot_hash(hit.proof, hit.header), current_jackpot_hash(hit.proof, hit.header)) << seed;
    // A harder override refuses the same share.
    r = vv::verify_plain_proof(hit.header, hit.proof, kHardest);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), "Jackpot condition not satisfied: hash does not meet difficulty target");

    // The same seed with the flag set gives a share that misses its header's target. The jackpot
    // message shows that the checks running ahead of it accepted the share, so the difficulty
    // alone refuses it.
    const auto miss = lx_test::mined_share(seed, true);
    r = vv::verify_plain_proof(miss.header, miss.proof);
    ASSERT_FALSE(r.ok()) << seed;
    EXPECT_EQ(r.error().message(), "Jackpot condition not satisfied: hash does not meet difficulty target");
  }
}

TEST(V1VerifyPlainProof, FixtureSharesOfEveryLayoutPass) {
  for (int layout = 0; layout <= 5; ++layout) {
    // These shares are built, not searched for, so their hashes are arbitrary and only the
    // saturating override lets them through. The last argument changes with the layout, so each
    // layout gets its own value from 40 to 45.
    const auto f = lx_test::make_proof(layout, 512, 512, 0, 0, 4096, 128, 40 + layout);
    auto r = vv::verify_plain_proof(f.parsed_header(), f.proof, kEasiest);
    EXPECT_TRUE(r.ok()) << layout << ": " << r.error().message();
    EXPECT_EQ(v1_jackpot_hash(f.proof, f.parsed_header()), current_jackpot_hash(f.proof, f.parsed_header()))
        << layout;
  }
}

TEST(V1VerifyPlainProof, AShareBuiltFromADeviceWitnessPasses) {
  constexpr int32_t kM = 512, kN = 512, kK = 4096, kRank = 128, kLayout = 0, kTRows = 128;
  const std::vector<uint8_t> header = lx_test::mock_header_bytes();
  const auto l = lx_proof_ffi::mining_config::tile_layout(kLayout).value();
  const auto cfg = lx_proof_ffi::mining_config::mining_config_bytes(kK, kRank, l.row_offsets, l.col_offsets).value();
  const auto a = lx_test::seeded_matrix(kM, kK, 77);
  // The tree key is the BLAKE3 digest of the header followed by the configuration bytes. The order
  // matters: the verifier rebuilds this key from the same two parts, and another order would give
  // another root.
  std::vector<uint8_t> key_in = header;
  key_in.insert(key_in.end(), cfg.begin(), cfg.end());
  const auto key = pearl_blake3::hasher::blake3_digest(key_in);
  pearl_blake3::merkle::MerkleTree tree(pearl_blake3::merkle::pad_to_chunk_boundary(a), key);
  std::vector<uint8_t> sub_roots, blocks;
  // The digests are flattened to 32 bytes each, which is why the witness below gets its sub-root
  // count as the byte length divided by 32.
  for (const auto& cv : tree.layers()[8]) sub_roots.insert(sub_roots.end(), cv.begin(), cv.end());
  uint32_t ids[8];
  // The library names the blocks of A that this tile needs and writes at most 8 ids. The count
  // must be positive before it is used as a loop bound and as a size.
  const int32_t count = lx_proof_witness_blocks(kLayout, 0, kTRows, kM, kK, ids, 8);
  ASSERT_GT(count, 0);
  // Blocks are copied whole and in the order of ids, so the i-th block in the buffer is the one
  // ids[i] names. The library gets both arrays and relies on that pairing.
  for (int32_t i = 0; i < count; ++i)
    blocks.insert(blocks.end(), a.begin() + size_t{ids[i]} * LX_PROOF_BLOCK_BYTES,
                  a.begin() + size_t{ids[i] + 1} * LX_PROOF_BLOCK_BYTES);
  // The witness structs hold raw pointers and own nothing, so the root is kept in a named variable
  // that outlives the build call. The same goes for sub_roots, blocks and ids.
  const auto root = tree.root();
  const lx_matrix_witness aw{sub_roots.data(), sub_roots.size() / 32, blocks.data(), ids, size_t(count), root.data()};
  // Only A comes with a device witness. B's is empty, and the call must still return 0 and produce
  // a complete proof.
  const lx_matrix_witness bw{nullptr, 0, nullptr, nullptr, 0, nullptr};
  std::vector<char> out(524288);
  char err[256] = "";
  ASSERT_EQ(lx_proof_build_witness(header.data(), header.size(), cfg.data(), cfg.size(), &aw, &bw, kM, kN, kK, kRank,
                                   kTRows, 0, kLayout, out.data(), out.size(), err, sizeof err),
            0)
      << err;
  // The output is read as a C string up to its terminating zero, then taken through strict base64
  // and the compat decoder. What gets verified is therefore the encoded share, not some in-memory
  // form of it.
  const auto bytes = platform::base64::decode_strict(std::string(out.data())).value();
  const auto proof = pp::PlainProof::deserialize_compat(bytes).value();
  const auto h = zk_pow::api::proof::IncompleteBlockHeader::from_bytes(header).value();
  auto r = vv::verify_plain_proof(h, proof, kEasiest);
  EXPECT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(v1_jackpot_hash(proof, h), current_jackpot_hash(proof, h));
}

TEST(V1VerifyPlainProof, ChangedSharesFailWithTheirMessages) {
  // Strip values at the edges of the range: 64 and -64 pass, 65 and -65 do not.
  for (int value : {64, -64, 65, -65}) {
    // Row 10 lies inside the tile's rows 8 to 15, so the changed value is in a strip the proof
    // opens. A change in a row outside the tile would not reach the range check.
    const auto s = small_share([&](lx_test::V1Share& share) {
      // The value is stored as a two's complement byte, so -65 becomes 0xBF and must be read back
      // as signed for the message to say -65.
      share.a[10 * 1024 + 33] = static_cast<uint8_t>(static_cast<int8_t>(value));
    });
    const bool inside = value >= -64 && value <= 64;
    EXPECT_EQ(verify_error(s), inside ? "ok" : "Matrix value " + std::to_string(value) + " out of range [-64, 64]");
  }
  // B is stored transposed, so this offset is the first element of column 3, one of the tile's
  // columns 0 to 7.
  const auto b_edge = small_share([](lx_test::V1Share& share) { share.bt[3 * 1024] = 65; });
  EXPECT_EQ(verify_error(b_edge), "Matrix value 65 out of range [-64, 64]");

  // A flipped leaf byte: the program's root is the keyed hash of the changed matrix.
  for (bool on_a : {true, false}) {
    auto s = small_share();
    auto& tree = on_a ? s.proof.a.proof : s.proof.bt.proof;
    auto& matrix = on_a ? s.a : s.bt;
    // Only the leaf changes, while the root carried in the proof stays as it was. The recomputed
    // root then differs from it, and the message must show the recomputed one on the left and the
    // carried one on the right.
    tree.leaf_data[0][100] ^= 0x20;
    // Leaves are 1024 bytes, so leaf 8, for example, puts the byte at 8 * 1024 + 100 = 8292 of the
    // full matrix. The same flip is made there so that the expected root can be computed without
    // the verifier.
    const uint64_t at = tree.leaf_indices[0] * 1024 + 100;
    matrix[at] ^= 0x20;
    // The configuration has to match the share's byte for byte, or the key and with it the
    // expected text would differ. The patterns hold offsets relative to the origin, so rows
    // starting at 8 still use the contiguous pattern from 0.
    v1::MiningConfiguration config;  // the job key the parser rebuilds
    config.k = 1024;
    config.rank = 64;
    config.rows_pattern = config.cols_pattern = lx_test::contiguous_8();
    const Digest32 key = zk_pow::api::proof_utils::job_key(s.header, config.to_bytes());
    const auto computed = lx_test::keyed_hash(pearl_blake3::merkle::pad_to_chunk_boundary(matrix), key.data());
    EXPECT_EQ(verify_error(s), std::string("ensure_eq failed: Hash ") + (on_a ? "A" : "B") +
                                   " mismatch, job_key=" + platform::byte_list_text(key) +
                                   " || left = " + platform::byte_list_text(computed) +
                                   ", right = " + platform::byte_list_text(tree.root));
  }

  // The limits run after the parse: a tile the parser accepts but the limits do not.
  const auto odd_rows = lx_test::make_v1_share(16, 16, 1024, 64, lx_test::index_run(0, 3), lx_test::index_run(0, 16));
  EXPECT_EQ(verify_error(odd_rows), "Inner hash tile dimensions must be divisible by 2 || h=3 w=16");
  // k 1536 is 16 * 96 and also 24 * 64, so it satisfies the limits on k and only the rank, which
  // is no power of two, is at fault.
  const auto rank96 = lx_test::make_v1_share(16, 16, 1536, 96, lx_test::index_run(0, 8), lx_test::index_run(0, 8));
  EXPECT_EQ(verify_error(rank96), "Rank must be 2^5..2^10 || r=96");
}
