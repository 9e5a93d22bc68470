// lx_proof_verify at its flat boundary on real proofs from lx_proof_build: the
// acceptance boundary at the tile's own jackpot hash (bound arithmetic checked
// with Boost.Multiprecision), and a table of single changes with exact messages.
#include <gtest/gtest.h>

#include <boost/multiprecision/cpp_int.hpp>
#include <functional>
#include <string>
#include <vector>

#include "proof/ffi/lx_proof.h"
#include "proof/platform/base64.h"
#include "proof/zk_pow/ffi/plain_proof.h"
#include "tests/proof/support/plain_proof_fixture.h"

using boost::multiprecision::uint256_t;
using boost::multiprecision::uint512_t;
namespace pp = zk_pow::ffi::plain_proof;

namespace {

constexpr size_t kProofCap = 524288;
// Both matrices have 256 rows of 4096 one-byte values. A row fills four 1024-byte chunks, so each
// tree has 1024 leaves, the number that the leaf count tests below rely on.
constexpr int32_t kM = 256, kN = 256, kK = 4096, kRank = 128;

struct BuiltProof {
  std::vector<uint8_t> header, config, a, bt;
  std::string text;
};

// Builds a proof that is expected to succeed. edit_a changes A before the build, so the Merkle
// hashes cover the edited values and a later refusal does not come from a hash mismatch.
BuiltProof build(int layout, int32_t t_rows, int32_t t_cols, const std::function<void(std::vector<uint8_t>&)>& edit_a = {}) {
  auto f = lx_test::make_proof(layout, kM, kN, t_rows, t_cols, kK, kRank, 11 + layout);
  if (edit_a) edit_a(f.a);
  BuiltProof b{f.header, f.config, f.a, f.bt, {}};
  std::vector<char> out(kProofCap);
  char err[512] = {0};
  const int32_t rc = lx_proof_build(b.header.data(), b.header.size(), b.config.data(), b.config.size(),
                                    reinterpret_cast<const int8_t*>(b.a.data()),
                                    reinterpret_cast<const int8_t*>(b.bt.data()), kM, kN, kK, kRank, t_rows, t_cols,
                                    layout, out.data(), out.size(), err, sizeof err);
  // The ASSERT macros need a function returning void, so a failed build is only recorded here and
  // the result is returned all the same.
  EXPECT_EQ(rc, 0) << err;
  b.text = out.data();
  return b;
}

// Built once, on first use, and shared by the tests. The reference is const: a test that changes
// something has to work on a copy.
const BuiltProof& scattered() {
  static const BuiltProof b = build(0, 16, 2);
  return b;
}

// Targets cross the boundary with the most significant byte first. For 524288 = 0x080000 the
// result is zero except for out[29] = 0x08.
std::array<uint8_t, 32> be_bytes(const uint256_t& v) {
  std::array<uint8_t, 32> out{};
  for (int i = 0; i < 32; ++i) out[31 - i] = static_cast<uint8_t>((v >> (8 * i)) & 0xFF);
  return out;
}

struct Outcome {
  int32_t rc;
  std::string err;
};

Outcome verify(const std::vector<uint8_t>& header, const std::string& text, const std::array<uint8_t, 32>& target,
               uint32_t cert = 1) {
  // Zeroed, so err reads as an empty string if the call writes nothing, and large enough for the
  // whole detail message, whose exact length one test checks.
  char err[4096] = {0};
  const int32_t rc = lx_proof_verify(header.data(), header.size(), text.data(), text.size(), target.data(), cert, err,
                                     sizeof err);
  return {rc, err};
}

// The tile's jackpot hash as the verifier reports it under a zero target.
uint256_t reported_hash(const BuiltProof& b, uint32_t cert) {
  // A zero target makes the bound zero, so a nonzero hash is refused and the message carries it as
  // 64 hex digits. The tests thus take the hash from the verifier instead of computing it a second
  // time.
  const Outcome o = verify(b.header, b.text, {}, cert);
  const std::string prefix = "Jackpot hash 0x";
  EXPECT_EQ(o.err.substr(0, prefix.size()), prefix) << o.err;
  return uint256_t("0x" + o.err.substr(prefix.size(), 64));
}

// The smallest pool target whose rank-penalised bound covers the hash.
uint256_t smallest_passing_target(const uint256_t& hash, uint64_t factor) { return (hash + factor - 1) / factor; }

// Changes fields of the decoded proof and encodes it again, so the text stays well-formed and a
// refusal comes from the checks on the content, not from base64 or the deserializer.
std::string reencode(const std::string& text, const std::function<void(pp::PlainProof&)>& change) {
  auto bytes = platform::base64::decode_strict(text).value();
  auto proof = pp::PlainProof::deserialize_compat(bytes).value();
  change(proof);
  return platform::base64::encode(proof.serialize());
}

// The largest target whose bound still fits: every hash of an 8 x 16 tile passes.
std::array<uint8_t, 32> easiest_target() { return be_bytes(~uint256_t(0) / 524288); }

// The factor by which the verifier multiplies the target: tile rows * tile columns * (k / rank) *
// 128. For the 8 x 16 tile of layout 0 this is 8 * 16 * 32 * 128 = 524288.
uint64_t tile_factor(int layout) {
  const auto l = lx_proof_ffi::mining_config::tile_layout(layout).value();
  return uint64_t{l.row_offsets.size()} * l.col_offsets.size() * (kK / kRank) * 128;
}

}  // namespace

TEST(LxProofVerify, AcceptsAtTheTilesOwnBoundAndRejectsOneBelow) {
  for (int layout = 0; layout < 6; ++layout) {
    const BuiltProof b = layout == 0 ? scattered() : build(layout, 32, 64);
    // Certificate version 1 uses the legacy seed and version 3 the salted one. The hash differs
    // between them, so each version needs its own target.
    for (uint32_t cert : {1u, 3u}) {
      const uint256_t hash = reported_hash(b, cert);
      // The division rounds up, which makes this the exact edge. With a hash of 1000000 and a
      // factor of 524288 the target is 2: its bound 1048576 covers the hash, while target 1 gives
      // only 524288.
      const uint256_t target = smallest_passing_target(hash, tile_factor(layout));
      EXPECT_EQ(verify(b.header, b.text, be_bytes(target), cert).rc, 0) << "layout " << layout << " cert " << cert;
      const Outcome below = verify(b.header, b.text, be_bytes(target - 1), cert);
      EXPECT_EQ(below.rc, -1);
      EXPECT_EQ(below.err.substr(0, 15), "Jackpot hash 0x") << below.err;
    }
  }
}

TEST(LxProofVerify, DetailTextNamesHashBoundFactorAndSeeds) {
  const BuiltProof& b = scattered();
  const uint256_t hash = reported_hash(b, 3);
  // One below the passing target: still refused, but with a nonzero bound in the message, so the
  // printed arithmetic can be compared.
  const uint256_t target = smallest_passing_target(hash, 524288) - 1;
  const Outcome o = verify(b.header, b.text, be_bytes(target), 3);
  // The product is taken in 512 bits so that it cannot wrap. As it lies below the 256-bit hash it
  // has at most 64 hex digits, which keeps the padding length on the next line from going
  // negative.
  const std::string bound = (uint512_t(target) * 524288).str(0, std::ios_base::hex);
  std::string bound_hex = std::string(64 - bound.size(), '0') + bound;
  // The search below is case-sensitive and the message prints lowercase digits. The cast is needed
  // because tolower is undefined for negative char values.
  for (auto& c : bound_hex) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string expect_head = " exceeds rank-penalized bound 0x" + bound_hex +
                                  " (cert_version=3 seed=salted; factor h*w*(k/r)*128=524288; rank=128; recomputed msg=";
  ASSERT_NE(o.err.find(expect_head), std::string::npos) << o.err;
  // 15 is the length of "recomputed msg=", so msg_at is where the value starts. The value must be
  // 128 characters long, followed by the closing parenthesis and nothing else.
  const size_t msg_at = o.err.find("recomputed msg=") + 15;
  EXPECT_EQ(o.err.size(), msg_at + 128 + 1);
  EXPECT_EQ(o.err.back(), ')');
  // Salted and legacy seeds give different noise, so different hashes.
  EXPECT_NE(reported_hash(b, 1), hash);
}

// One row of the table: a change applied to a valid set of inputs and the text it must lead to.
// Use message where the whole text is fixed, and prefix where it goes on with values such as the
// job key or the hash. An empty string switches that comparison off.
struct VerifyCase {
  const char* name;
  std::function<void(std::vector<uint8_t>& header, std::string& text, std::array<uint8_t, 32>& target, uint32_t& cert)>
      change;
  std::string message;      // exact
  std::string prefix = "";  // or the message's beginning
};

class VerifyChanges : public ::testing::TestWithParam<VerifyCase> {};

TEST_P(VerifyChanges, RefusedWithItsMessage) {
  const BuiltProof& b = scattered();
  // Copies, since the change edits its arguments in place and the shared proof must stay as it is
  // for the other rows.
  std::vector<uint8_t> header = b.header;
  std::string text = b.text;
  std::array<uint8_t, 32> target = easiest_target();
  uint32_t cert = 1;
  // The unchanged inputs must pass first; otherwise a refusal below would say nothing about the
  // change.
  ASSERT_EQ(verify(header, text, target, cert).rc, 0) << verify(header, text, target, cert).err;
  GetParam().change(header, text, target, cert);
  const Outcome o = verify(header, text, target, cert);
  EXPECT_EQ(o.rc, -1);
  if (!GetParam().message.empty()) {
    EXPECT_EQ(o.err, GetParam().message);
  }
  if (!GetParam().prefix.empty()) {
    EXPECT_EQ(o.err.substr(0, GetParam().prefix.size()), GetParam().prefix) << o.err;
  }
}

// The rows also fix which check speaks first. A 0xFF byte is no base64 symbol either, but the
// UTF-8 error is the one reported. The header and the rank go into the job key that both trees are
// hashed with, so changing either shows up as a mismatch of A, which is reported before B. The
// name becomes the test's suffix, so it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, VerifyChanges,
    ::testing::Values(
        VerifyCase{"PaddingStripped",
                   [](auto&, auto& text, auto&, auto&) {
                     while (!text.empty() && text.back() == '=') text.pop_back();
                   },
                   "", "base64 decode: "},
        VerifyCase{"NonBase64Byte", [](auto&, auto& text, auto&, auto&) { text[10] = '*'; },
                   "base64 decode: Invalid symbol '*', offset 10."},
        VerifyCase{"NonUtf8Byte", [](auto&, auto& text, auto&, auto&) { text[7] = '\xff'; },
                   "proof_b64 is not UTF-8: invalid utf-8 sequence of 1 bytes from index 7"},
        VerifyCase{"CutUtf8Sequence", [](auto&, auto& text, auto&, auto&) { text += "\xe3\x80"; },
                   "", "proof_b64 is not UTF-8: incomplete utf-8 byte sequence from index "},
        VerifyCase{"FlippedAChunkByte",
                   [](auto&, auto& text, auto&, auto&) {
                     // One flipped bit in an opened chunk changes the root recomputed from it, so
                     // it no longer matches the root the proof states.
                     text = reencode(text, [](pp::PlainProof& p) { p.a.proof.leaf_data[0][100] ^= 1; });
                   },
                   "", "ensure_eq failed: Hash A mismatch, job_key=["},
        VerifyCase{"FlippedBtChunkByte",
                   [](auto&, auto& text, auto&, auto&) {
                     // The proof of A is untouched and passes, so the check of B is reached and
                     // named.
                     text = reencode(text, [](pp::PlainProof& p) { p.bt.proof.leaf_data[3][1] ^= 2; });
                   },
                   "", "ensure_eq failed: Hash B mismatch, job_key=["},
        VerifyCase{"ChangedTimestamp", [](auto& header, auto&, auto&, auto&) { header[68] ^= 1; }, "",
                   "ensure_eq failed: Hash A mismatch, job_key=["},
        VerifyCase{"Header75", [](auto& header, auto&, auto&, auto&) { header.pop_back(); },
                   "header must be 76 bytes, got 75"},
        VerifyCase{"CertVersion0", [](auto&, auto&, auto&, auto& cert) { cert = 0; }, "unknown certificate version: 0"},
        VerifyCase{"CertVersion4", [](auto&, auto&, auto&, auto& cert) { cert = 4; }, "unknown certificate version: 4"},
        VerifyCase{"ZeroTarget", [](auto&, auto&, auto& target, auto&) { target.fill(0); }, "",
                   "Jackpot hash 0x"},
        VerifyCase{"AllOnesTarget", [](auto&, auto&, auto& target, auto&) { target.fill(0xFF); },
                   "no penalized target for pool share (degenerate config or target too easy); rank=128 h*w=128 "
                   "k_eff=4096"},
        VerifyCase{"TrailingByte",
                   [](auto&, auto& text, auto&, auto&) {
                     // The lengthened bytes are encoded again and remain valid base64, so it is
                     // the deserializer that has to refuse input left over after the proof.
                     auto bytes = platform::base64::decode_strict(text).value();
                     bytes.push_back(0);
                     bytes.push_back(0);
                     text = platform::base64::encode(bytes);
                   },
                   "compact-encoding deserialize: not a valid PlainProof (tried current and legacy V1 formats)"},
        VerifyCase{"HugeLeafCount",
                   [](auto&, auto& text, auto&, auto&) {
                     auto bytes = platform::base64::decode_strict(text).value();
                     // Sets the eight-byte count to 2^64 - 1, far more leaves than the bytes can
                     // hold. It must end in the ordinary parse error. The offset 32 depends on the
                     // fields serialized before the count, so a change to their order moves it.
                     for (int i = 0; i < 8; ++i) bytes[32 + i] = 0xFF;  // leaf_data count of the A proof
                     text = platform::base64::encode(bytes);
                   },
                   "compact-encoding deserialize: not a valid PlainProof (tried current and legacy V1 formats)"},
        VerifyCase{"RankOutOfLimits",
                   [](auto&, auto& text, auto&, auto&) { text = reencode(text, [](pp::PlainProof& p) { p.rank = 0; }); },
                   "Rank must be 2^5..2^10 || r=0"},
        VerifyCase{"Rank64", [](auto&, auto& text, auto&, auto&) { text = reencode(text, [](pp::PlainProof& p) { p.rank = 64; }); },
                   "", "ensure_eq failed: Hash A mismatch"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LxProofVerify, MatrixValuesOutsideTheRange) {
  struct Case { int value; const char* message; };
  // The limits themselves, 64 and -64, are allowed. Values are stored as signed bytes, so -65 is
  // written as 191 and read back as -65. The build accepts the outlying values too; refusing them
  // is left to the verifier.
  for (const Case c : {Case{65, "Matrix value 65 out of range [-64, 64]"}, Case{-65, "Matrix value -65 out of range [-64, 64]"},
                       Case{64, ""}, Case{-64, ""}}) {
    // Row 16 is the first opened row of the scattered tile at origin 16.
    const BuiltProof b = build(0, 16, 2, [&](std::vector<uint8_t>& a) { a[16 * kK + 5] = static_cast<uint8_t>(c.value); });
    // With a zero target all four cases are refused, and the message tells them apart: values in
    // range get as far as the hash comparison, the others are stopped before it.
    const Outcome o = verify(b.header, b.text, {}, 1);
    ASSERT_EQ(o.rc, -1);
    if (*c.message) {
      EXPECT_EQ(o.err, c.message);
    } else {
      EXPECT_EQ(o.err.substr(0, 15), "Jackpot hash 0x") << o.err;
    }
  }
}

TEST(LxProofVerify, TextFormAndErrorBuffer) {
  const BuiltProof& b = scattered();
  const auto target = easiest_target();
  // White space around the text is trimmed, and by the Unicode property rather than ASCII alone,
  // as the next two lines show.
  EXPECT_EQ(verify(b.header, " \t" + b.text + "\r\n", target).rc, 0);
  EXPECT_EQ(verify(b.header, "\xe3\x80\x80" + b.text + "\xc2\x85", target).rc, 0);  // U+3000, U+0085
  EXPECT_EQ(verify(b.header, b.text + "\xe2\x80\x8b", target).rc, -1);              // U+200B is not White_Space

  char err[8];
  // The filler makes bytes that the call did not write visible.
  std::memset(err, 'x', sizeof err);
  // A capacity of 1 leaves room for the terminator only: err[0] becomes NUL and err[1] must keep
  // its filler although the array is longer.
  EXPECT_EQ(lx_proof_verify(nullptr, 76, b.text.data(), b.text.size(), target.data(), 1, err, 1), -1);
  EXPECT_EQ(err[0], '\0');
  EXPECT_EQ(err[1], 'x');
  EXPECT_EQ(lx_proof_verify(b.header.data(), 76, b.text.data(), b.text.size(), nullptr, 1, err, sizeof err), -1);
  // Eight bytes hold seven characters and the NUL.
  EXPECT_STREQ(err, "null po");  // cut to the buffer without a mark
  // Without an error buffer the call must still return its code.
  EXPECT_EQ(lx_proof_verify(b.header.data(), 76, b.text.data(), b.text.size(), nullptr, 1, nullptr, 0), -1);
  // The text need not be NUL-terminated: only proof_len bytes are read.
  std::vector<char> unterminated(b.text.begin(), b.text.end());
  EXPECT_EQ(lx_proof_verify(b.header.data(), 76, unterminated.data(), unterminated.size(), target.data(), 1, nullptr, 0), 0);
}

// The OpenCL road: a proof from the device witness of A and an all-zero B^T.
#include "tests/proof/ffi/proof_fixture.h"

TEST(LxProofVerify, WitnessProofWithZeroBtVerifiesAtItsBound) {
  const auto f = lx_test::make_proof(1, kM, kN, 8, 16, kK, kRank, 41);
  // The witness must be hashed with the job key that belongs to this header and configuration,
  // BLAKE3 over the two joined together.
  const auto key = pearl_blake3::hasher::blake3_digest([&] {
    std::vector<uint8_t> in = f.header;
    in.insert(in.end(), f.config.begin(), f.config.end());
    return in;
  }());
  // A block of 262144 bytes holds 64 rows of 4096 bytes. The tile takes eight rows from row 8 on,
  // so block 0 covers it and no other block is passed.
  const auto a_witness = lx_test::device_witness(f.a, key, {0});
  // The view only points into the vectors of a_witness, which therefore has to stay alive and
  // unchanged until the build returns.
  const lx_matrix_witness a_view = a_witness.view();
  // A witness with no data at all stands for the zero matrix.
  const lx_matrix_witness bt_view{nullptr, 0, nullptr, nullptr, 0, nullptr};
  std::vector<char> out(kProofCap);
  char err[512] = {0};
  ASSERT_EQ(lx_proof_build_witness(f.header.data(), f.header.size(), f.config.data(), f.config.size(), &a_view,
                                   &bt_view, kM, kN, kK, kRank, 8, 16, 1, out.data(), out.size(), err, sizeof err),
            0)
      << err;
  const BuiltProof b{f.header, f.config, f.a, {}, out.data()};
  for (uint32_t cert : {2u, 3u}) {
    // Same edge as for the matrix road: the smallest passing target is accepted and the one below
    // it refused.
    const uint256_t target = smallest_passing_target(reported_hash(b, cert), tile_factor(1));
    EXPECT_EQ(verify(b.header, b.text, be_bytes(target), cert).rc, 0) << cert;
    EXPECT_EQ(verify(b.header, b.text, be_bytes(target - 1), cert).rc, -1) << cert;
  }
}

// Each tree's leaf count is the chunk count of its zero-padded matrix, so neither a leaf
// count nor a size alone can be changed: under the easiest target only this binding
// refuses the changes below, each of which verified before it.
TEST(LxProofVerify, LeafCountsAndSizesAloneAreBound) {
  const BuiltProof& b = scattered();
  const auto target = easiest_target();
  constexpr uint64_t kChunks = uint64_t{kM} * kK / 1024;
  struct Case {
    std::function<void(pp::PlainProof&)> change;
    std::string message;
  };
  const std::string a_count = "A Merkle proof: total_leaves ", bt_count = "B^T Merkle proof: total_leaves ";
  // The count of A is checked against m and that of B^T against n, at four chunks a row: 200 rows
  // need 800 chunks and 255 rows need 1020. The cases change either the count or the size, so the
  // two disagree each time.
  const Case cases[] = {
      {[](auto& p) { p.a.proof.total_leaves = 484; }, a_count + "484 does not match 1024 chunks of 256 rows of 4096 bytes"},
      {[](auto& p) { p.a.proof.total_leaves = kChunks + 1; },
       a_count + "1025 does not match 1024 chunks of 256 rows of 4096 bytes"},
      {[](auto& p) { p.a.proof.total_leaves = ~uint64_t{0}; },
       a_count + "18446744073709551615 does not match 1024 chunks of 256 rows of 4096 bytes"},
      {[](auto& p) { p.bt.proof.total_leaves = kChunks - 1; },
       bt_count + "1023 does not match 1024 chunks of 256 rows of 4096 bytes"},
      {[](auto& p) { p.bt.proof.total_leaves = uint64_t{1} << 40; },
       bt_count + "1099511627776 does not match 1024 chunks of 256 rows of 4096 bytes"},
      {[](auto& p) { p.m = 200; }, a_count + "1024 does not match 800 chunks of 200 rows of 4096 bytes"},
      {[](auto& p) { p.n = 255; }, bt_count + "1024 does not match 1020 chunks of 255 rows of 4096 bytes"},
  };
  for (uint32_t cert : {1u, 3u}) {
    ASSERT_EQ(verify(b.header, b.text, target, cert).rc, 0);
    for (const Case& c : cases) {
      // Each change starts again from the unchanged text, so changes do not add up from case to
      // case.
      const Outcome o = verify(b.header, reencode(b.text, c.change), target, cert);
      EXPECT_EQ(o.rc, -1) << c.message;
      EXPECT_EQ(o.err, c.message);
    }
  }
}

// What the byte format cannot bind: a size changed together with its leaf count. A sibling
// chaining value does not tell how many chunks stand behind it, so the proof of a tile whose
// chunks are not its matrix's last verifies under another row count (and, with salted seeds,
// gives another jackpot hash); a tile at the matrix's end is bound. A pool that assigns the
// sizes compares them. A change here changes the format's promise: make it on purpose.
TEST(LxProofVerify, SizeChangedWithItsLeafCountIsNotBoundByTheProof) {
  const BuiltProof& b = scattered();
  // Changes the row count and the leaf count together, so the check that compares them still
  // passes: 200 rows give 200 * 4096 / 1024 = 800 leaves.
  const auto relabel = [](uint64_t m) {
    return [m](pp::PlainProof& p) {
      p.m = m;
      p.a.proof.total_leaves = m * kK / 1024;
    };
  };
  // BLAKE3 gives the left subtree the largest power of two that leaves something for the right
  // one, so trees of 1024 and of 800 chunks both split at 512 and their left halves have the same
  // shape.
  EXPECT_EQ(verify(b.header, reencode(b.text, relabel(200)), easiest_target(), 1).rc, 0);
  EXPECT_EQ(verify(b.header, reencode(b.text, relabel(200)), easiest_target(), 3).rc, 0);
  const uint256_t salted = reported_hash(b, 3);
  BuiltProof relabelled = b;
  relabelled.text = reencode(b.text, relabel(200));
  // The salted hash changes with the relabelled size while the legacy hash does not notice it.
  EXPECT_NE(reported_hash(relabelled, 3), salted);
  EXPECT_EQ(reported_hash(relabelled, 1), reported_hash(b, 1));

  const BuiltProof edge = build(1, kM - 8, 0);  // rows 248 .. 255, the matrix's last chunks
  ASSERT_EQ(verify(edge.header, edge.text, easiest_target(), 1).rc, 0);
  // With 264 rows the count is 1056, again consistent with the size. The tile's chunks 992 to 1023
  // would then no longer be the last ones, and the proof does not fit that tree.
  EXPECT_EQ(verify(edge.header, reencode(edge.text, relabel(kM + 8)), easiest_target(), 1).rc, -1);
}
