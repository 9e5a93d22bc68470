/*
 * Pins the byte format of Write and Buffer from both sides: exact bytes for fixed values, the
 * cursor after a refused or short read, round trips, and whole proofs written with and without a
 * skip list. Expected bytes are built by le64 and concat rather than by Write, so a mistake made
 * alike in writer and reader still shows. The failure tests are tables of rows, each holding a
 * read lambda that runs on a fresh Buffer and the position expected afterwards. Where several
 * items share one Buffer, the reads must follow the order of the writes.
 */
#include "proof/snark/snark/util/serialization.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "proof/snark/snark/plonk/prover.h"
#include "tests/support/fatal.h"
#include "tests/support/plonk_fixture.h"

namespace {

using namespace snark::util::serialization;
using snark::gates::LookupEntry;
using snark::hash::Blake3Hash;
using snark::hash::HashOut;
using snark::hash::PoseidonHash;

// Kept as a plain integer so that words at or above the modulus can be formed. kP + 5 is a second
// 64-bit form of the element 5; it fits because 2^64 - kP is 2^32 - 1.
constexpr uint64_t kP = F::ORDER;

// Shifts rather than copies memory, so the expected bytes do not depend on the host's byte order:
// le64(0x0102) is 02 01 followed by six zeros.
std::vector<uint8_t> le64(uint64_t x) {
  std::vector<uint8_t> out;
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(x >> (8 * i)));
  return out;
}

// Adds no length prefix between parts; a test that expects a count must pass it as a part of its
// own.
std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Each call starts with an empty Write, so the result holds just what the lambda wrote.
template <class Fill>
std::vector<uint8_t> written(Fill fill) {
  Write w;
  fill(w);
  return w.take();
}

TEST(Serialization, TheEncodingsOfTheFixedExamples) {
  // A virtual target is tag 0 and one word, 9 bytes; a wire target is tag 1 and two words, 17
  // bytes. Readers must see the tag before they know the length.
  EXPECT_EQ(written([](Write& w) { w.write_target(Target::virtual_target(5)); }),
            concat({{0x00}, le64(5)}));
  EXPECT_EQ(written([](Write& w) { w.write_target(Target::wire(2, 3)); }), concat({{0x01}, le64(2), le64(3)}));
  // The writer reduces first, so kP + 5 leaves as 5 and equal field elements have equal bytes.
  EXPECT_EQ(written([](Write& w) { w.write_field(F{kP + 5}); }), le64(5));
  // The count takes eight bytes and each entry two 16-bit numbers, low byte first: {1, 10} is 01
  // 00 0A 00, and the whole table is 8 + 2 * 4 = 16 bytes.
  EXPECT_EQ(written([](Write& w) { w.write_lut({{1, 10}, {2, 20}}); }),
            concat({le64(2), {0x01, 0x00, 0x0A, 0x00, 0x02, 0x00, 0x14, 0x00}}));
  EXPECT_EQ(written([](Write& w) { w.write_field_ext(FE(F{1}, F{kP + 2})); }), concat({le64(1), le64(2)}));
  // Mixed widths follow each other without padding: 1 + 2 + 4 + 1 + 1 = 9 bytes.
  EXPECT_EQ(written([](Write& w) {
              w.write_u8(0xAB);
              w.write_u16(0x0102);
              w.write_u32(0x03040506);
              w.write_bool(true);
              w.write_bool(false);
            }),
            (std::vector<uint8_t>{0xAB, 0x02, 0x01, 0x06, 0x05, 0x04, 0x03, 0x01, 0x00}));
  const std::vector<uint64_t> values = {7, 8};
  EXPECT_EQ(written([&](Write& w) { w.write_usize_vec(values); }), concat({le64(2), le64(7), le64(8)}));
}

// A primitive that has all its bytes but a forbidden value is consumed before it is refused,
// unlike a short one, which leaves the cursor where it was.
TEST(Serialization, BadValuesAreRejectedAndConsumed) {
  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
    std::function<bool(Buffer&)> read_ok;
    // Counts the refused primitive too: a bad tag gives 1, a bad field word 8.
    uint64_t pos_after;
  };
  // In the extension row component 0 is good and component 1 is p, so both words are consumed: 16.
  // The usize list of 3 stops at 8, right after its count, although two whole values follow. A
  // count of 2^60 must end in an error and not in an attempt to hold that many items. In the last
  // row 4 is read, p is consumed and refused, and 6 stays unread: 16.
  const std::vector<Case> cases = {
      {"target tag 2", concat({{0x02}, le64(5)}), [](Buffer& b) { return b.read_target().ok(); }, 1},
      {"word p", le64(kP), [](Buffer& b) { return b.read_field().ok(); }, 8},
      {"word 2^64 - 1", le64(~0ull), [](Buffer& b) { return b.read_field().ok(); }, 8},
      {"bool byte 2", {0x02}, [](Buffer& b) { return b.read_bool().ok(); }, 1},
      {"extension with a bad component 1", concat({le64(1), le64(kP)}),
       [](Buffer& b) { return b.read_field_ext().ok(); }, 16},
      {"usize list of 3 with two values", concat({le64(3), le64(1), le64(2)}),
       [](Buffer& b) { return b.read_usize_vec().ok(); }, 8},
      {"count 2^60 with a few bytes left", concat({le64(1ull << 60), le64(1)}),
       [](Buffer& b) { return b.read_usize_vec().ok(); }, 8},
      {"table count 2^60", concat({le64(1ull << 60), {1, 0, 2, 0}}),
       [](Buffer& b) { return b.read_lut().ok(); }, 8},
      {"second field of a list is p", concat({le64(4), le64(kP), le64(6)}),
       [](Buffer& b) { return b.read_field_vec(3).ok(); }, 16},
  };
  for (const Case& c : cases) {
    Buffer buffer(c.bytes);
    EXPECT_FALSE(c.read_ok(buffer)) << c.name;
    EXPECT_EQ(buffer.pos(), c.pos_after) << c.name;
  }
  // The accepting side of the boundary that the "word p" row tests from above.
  const std::vector<uint8_t> p_minus_one = le64(kP - 1);
  Buffer buffer(p_minus_one);
  auto below_p = buffer.read_field();
  ASSERT_TRUE(below_p.ok());
  EXPECT_EQ(below_p->to_canonical_u64(), kP - 1);
  EXPECT_EQ(std::string(IoError().message()), "IoError");
}

// Every proper prefix of each encoded primitive fails; the position is then just after the
// last whole primitive that was read before the short one.
TEST(Serialization, EveryTruncatedPrefixFailsAtTheLastWholePrimitive) {
  struct Case {
    std::string name;
    std::function<void(Write&)> write;
    std::function<bool(Buffer&)> read_ok;
    // Maps the prefix length k to the cursor position expected after the failed read.
    std::function<uint64_t(size_t)> pos_for_prefix;
  };
  // For encodings that are one primitive: a short read takes none of its bytes.
  const auto at_start = [](size_t) -> uint64_t { return 0; };
  // For lists that carry a count: the elements are taken together or not at all. The usize list is
  // 24 bytes, and a prefix of 20 still gives 8 although its first value is complete.
  const auto after_count = [](size_t k) -> uint64_t { return k >= 8 ? 8 : 0; };
  // Composite rows step at each primitive's end. The extension target is 9 bytes of virtual target
  // and 17 of wire target, with ends at 1, 9, 10, 18 and 26; a prefix of 20 holds the first wire
  // word but not the second, so the position is 18. The field list has no count and moves word by
  // word: a prefix of 20 gives 20 / 8 * 8 = 16.
  const std::vector<Case> cases = {
      {"u8", [](Write& w) { w.write_u8(9); }, [](Buffer& b) { return b.read_u8().ok(); }, at_start},
      {"u16", [](Write& w) { w.write_u16(9); }, [](Buffer& b) { return b.read_u16().ok(); }, at_start},
      {"u32", [](Write& w) { w.write_u32(9); }, [](Buffer& b) { return b.read_u32().ok(); }, at_start},
      {"u64", [](Write& w) { w.write_usize(9); }, [](Buffer& b) { return b.read_usize().ok(); }, at_start},
      {"bool", [](Write& w) { w.write_bool(true); }, [](Buffer& b) { return b.read_bool().ok(); }, at_start},
      {"field", [](Write& w) { w.write_field(F{kP - 1}); }, [](Buffer& b) { return b.read_field().ok(); },
       at_start},
      {"extension", [](Write& w) { w.write_field_ext(FE(F{3}, F{4})); },
       [](Buffer& b) { return b.read_field_ext().ok(); }, [](size_t k) -> uint64_t { return k >= 8 ? 8 : 0; }},
      {"field list of 3", [](Write& w) { w.write_field_vec(std::vector<F>{F{1}, F{2}, F{3}}); },
       [](Buffer& b) { return b.read_field_vec(3).ok(); }, [](size_t k) -> uint64_t { return k / 8 * 8; }},
      {"usize list", [](Write& w) { w.write_usize_vec(std::vector<uint64_t>{5, 6}); },
       [](Buffer& b) { return b.read_usize_vec().ok(); }, after_count},
      {"virtual target", [](Write& w) { w.write_target(Target::virtual_target(77)); },
       [](Buffer& b) { return b.read_target().ok(); }, [](size_t k) -> uint64_t { return k >= 1 ? 1 : 0; }},
      {"wire target", [](Write& w) { w.write_target(Target::wire(4, 9)); },
       [](Buffer& b) { return b.read_target().ok(); },
       [](size_t k) -> uint64_t { return k >= 9 ? 9 : (k >= 1 ? 1 : 0); }},
      {"extension target", [](Write& w) { w.write_target_ext({{Target::virtual_target(1), Target::wire(0, 2)}}); },
       [](Buffer& b) { return b.read_target_ext().ok(); },
       [](size_t k) -> uint64_t { return k >= 18 ? 18 : (k >= 10 ? 10 : (k >= 9 ? 9 : (k >= 1 ? 1 : 0))); }},
      {"lookup table", [](Write& w) { w.write_lut({{1, 10}, {2, 20}}); },
       [](Buffer& b) { return b.read_lut().ok(); }, after_count},
  };
  for (const Case& c : cases) {
    Write w;
    c.write(w);
    const std::vector<uint8_t> full = w.take();
    {
      // The full encoding must read and end exactly at its last byte; otherwise the failures below
      // could have a cause other than the cut.
      Buffer buffer(full);
      EXPECT_TRUE(c.read_ok(buffer)) << c.name;
      EXPECT_EQ(buffer.pos(), full.size()) << c.name;
    }
    // Starts at 0, so the empty buffer is covered, and stops one short of the full length.
    for (size_t k = 0; k < full.size(); ++k) {
      const std::vector<uint8_t> prefix(full.begin(), full.begin() + static_cast<ptrdiff_t>(k));
      Buffer buffer(prefix);
      EXPECT_FALSE(c.read_ok(buffer)) << c.name << " prefix " << k;
      EXPECT_EQ(buffer.pos(), c.pos_for_prefix(k)) << c.name << " prefix " << k;
    }
  }
}

TEST(Serialization, ValuesRoundTripAndReadsFollowEachOther) {
  // kP + 3 is written as 3, so the comparison after reading also needs F{kP + 3} and F{3} to be
  // equal.
  const std::vector<FE> exts = {FE(F{kP + 3}, F{4}), FE(F{0}, F{kP - 1})};
  // Values at the top of the 16-bit range, in descending order, so a reader that sorted or
  // narrowed the entries would be noticed.
  const std::vector<LookupEntry> table = {{65535, 0}, {7, 65534}};
  Write w;
  // 2^40 does not fit in 32 bits, which exposes an index cut to that width.
  w.write_target(Target::wire(1ull << 40, 134));
  w.write_field_ext_vec(exts);
  w.write_lut(table);
  w.write_bool(false);
  const std::vector<uint8_t> bytes = w.take();

  Buffer b(bytes);
  EXPECT_EQ(b.read_target().value(), Target::wire(1ull << 40, 134));
  // The caller supplies the length 2 here, while read_lut takes its count from the bytes.
  EXPECT_EQ(b.read_field_ext_vec(2).value(), exts);
  EXPECT_EQ(b.read_lut().value(), table);
  EXPECT_EQ(b.read_bool().value(), false);
  EXPECT_EQ(b.remaining(), 0u);
  // A read at the exact end is an error and leaves the cursor there.
  EXPECT_FALSE(b.read_u8().ok());
  EXPECT_EQ(b.pos(), bytes.size());
}

HashOut hash_out(uint64_t a, uint64_t b, uint64_t c, uint64_t d) { return HashOut{{F{a}, F{b}, F{c}, F{d}}}; }

// Consecutive bytes make a swapped or shifted byte visible. With 27 bytes the largest start used,
// 200, ends at 226, so the cast to a byte does not wrap.
Blake3Hash::Hash bytes_hash(uint8_t first) {
  Blake3Hash::Hash h;
  for (size_t i = 0; i < h.bytes.size(); ++i) h.bytes[i] = static_cast<uint8_t>(first + i);
  return h;
}

TEST(Serialization, DigestsCapsAndProofsOfBothHashers) {
  // A Poseidon digest is its four canonical words; a Blake3 digest its 27 bytes.
  EXPECT_EQ(written([](Write& w) { w.write_hash<PoseidonHash>(hash_out(kP + 1, 2, 3, kP - 1)); }),
            concat({le64(1), le64(2), le64(3), le64(kP - 1)}));
  const std::vector<uint8_t> blake = written([](Write& w) { w.write_hash<Blake3Hash>(bytes_hash(7)); });
  ASSERT_EQ(blake.size(), 27u);
  EXPECT_EQ(blake.front(), 7);
  // The last of 27 consecutive bytes from 7 is 7 + 26 = 33.
  EXPECT_EQ(blake.back(), 33);

  snark::hash::MerkleCap<PoseidonHash> cap{{hash_out(1, 2, 3, 4), hash_out(5, 6, 7, 8)}};
  snark::hash::MerkleProof<Blake3Hash> proof{{bytes_hash(0), bytes_hash(100), bytes_hash(200)}};
  Write w;
  w.write_merkle_cap(cap);
  w.write_merkle_proof(proof);
  w.write_target_hash({{Target::virtual_target(1), Target::wire(0, 1), Target::virtual_target(2),
                        Target::virtual_target(3)}});
  const std::vector<uint8_t> bytes = w.take();
  // Two 32-byte digests with no count, one count byte, three 27-byte siblings, then the four
  // targets, of which the wire one takes 17 bytes: 190 in all.
  ASSERT_EQ(bytes.size(), 64u + 1u + 81u + 9u + 17u + 9u + 9u);
  EXPECT_EQ(bytes[64], 3);  // the sibling count

  Buffer b(bytes);
  // A cap does not store its size, so the reader must be told the height: 1 means 2^1 = 2 digests.
  // The path after it brings its own count byte.
  EXPECT_EQ(b.read_merkle_cap<PoseidonHash>(1).value(), cap);
  EXPECT_EQ(b.read_merkle_proof<Blake3Hash>().value(), proof);
  const snark::hash::HashOutTarget t = b.read_target_hash().value();
  EXPECT_EQ(t.elements[1], Target::wire(0, 1));
  EXPECT_EQ(b.remaining(), 0u);

  // 256 is the first length a count byte cannot hold; cut to a byte it would be 0 and the siblings
  // would be read as something else. The writer must stop there, while 255 still works.
  const snark::hash::MerkleProof<PoseidonHash> too_long{std::vector<HashOut>(256)};
  EXPECT_FATAL(written([&](Write& out) { out.write_merkle_proof(too_long); }), "Merkle proof length must fit in u8.");
  EXPECT_EQ(written([](Write& out) { out.write_merkle_proof(snark::hash::MerkleProof<PoseidonHash>{std::vector<HashOut>(255)}); }).size(),
            1u + 255u * 32u);
}

TEST(Serialization, CapAndDigestReadsFailOnShortOrImpossibleInput) {
  // One byte short of a Poseidon digest, yet enough for a Blake3 one.
  const std::vector<uint8_t> thirty_one(31, 0xAB);
  {
    Buffer b(thirty_one);
    EXPECT_FALSE(b.read_hash<PoseidonHash>().ok());  // a short buffer is an error, never a stop
    EXPECT_EQ(b.pos(), 0u);
    // Reads from the same Buffer on purpose: the failed read consumed nothing, so this one begins
    // at byte 0.
    EXPECT_TRUE(b.read_hash<Blake3Hash>().ok());
    EXPECT_EQ(b.pos(), 27u);
  }
  // A digest's words are field elements read strictly: p - 1 is the largest, a word at or
  // above p (a second byte form of the same digest) is an error, in caps and paths too.
  for (const uint64_t word : {uint64_t{snark_field::GoldilocksField::ORDER}, ~uint64_t{0}}) {
    // The bad word comes last, so checking just the first words would not catch it. In the cap
    // below it also sits in the second digest, behind a good one.
    const std::vector<uint8_t> words = concat({le64(0), le64(0), le64(0), le64(word)});
    const std::vector<uint8_t> cap_bytes = concat({le64(1), le64(2), le64(3), le64(4), words});
    const std::vector<uint8_t> path_bytes = concat({{1}, words});
    Buffer b(words);
    EXPECT_FALSE(b.read_hash<PoseidonHash>().ok()) << word;
    Buffer cap(cap_bytes);
    EXPECT_FALSE(cap.read_merkle_cap<PoseidonHash>(1).ok()) << word;
    Buffer path(path_bytes);
    EXPECT_FALSE(path.read_merkle_proof<PoseidonHash>().ok()) << word;
  }
  {
    const std::vector<uint8_t> largest = concat({le64(snark_field::GoldilocksField::ORDER - 1), le64(0), le64(0), le64(0)});
    Buffer b(largest);
    EXPECT_EQ(b.read_hash<PoseidonHash>().value().elements[0].to_canonical_u64(),
              snark_field::GoldilocksField::ORDER - 1);
  }
  // Each word is 0x0101010101010101, well below p, so a failure below comes from the height and
  // not from the contents. The 64 bytes are exactly two Poseidon digests.
  const std::vector<uint8_t> sixty_four(64, 1);
  struct Case {
    uint64_t height;
    bool ok;
  };
  // Height 2 already needs 4 * 32 = 128 bytes. Heights of 64 and above cannot be used as a shift
  // of a 64-bit one, which C++ leaves undefined, so they have to be refused before the digest
  // count is formed.
  for (const Case c : {Case{1, true}, Case{2, false}, Case{31, false}, Case{32, false}, Case{37, false},
                       Case{64, false}, Case{~0ull, false}}) {
    Buffer b(sixty_four);
    EXPECT_EQ(b.read_merkle_cap<PoseidonHash>(c.height).ok(), c.ok) << c.height;
    // A refused height consumes nothing, not even the digests that are there.
    EXPECT_EQ(b.pos(), c.ok ? 64u : 0u) << c.height;
  }
  {
    // Height 0 is the smallest cap, 2^0 = 1 digest; the other 32 bytes are left.
    Buffer b(sixty_four);
    EXPECT_EQ(b.read_merkle_cap<PoseidonHash>(0).value().digests.size(), 1u);
  }
  // A proof whose count byte promises more siblings than there are bytes.
  const std::vector<uint8_t> short_proof = concat({{3}, std::vector<uint8_t>(2 * 27, 9)});
  {
    Buffer b(short_proof);
    EXPECT_FALSE(b.read_merkle_proof<Blake3Hash>().ok());
    // Siblings are read one at a time, so the count byte and both whole siblings are consumed: 1 +
    // 54 = 55.
    EXPECT_EQ(b.pos(), 1u + 2u * 27u);
  }
  {
    Buffer b(thirty_one);
    // 2^40 digests would take 2^45 bytes; the request must fail against 31 bytes instead of
    // reserving room first.
    EXPECT_FALSE(b.read_cap_digests<PoseidonHash>(size_t{1} << 40).ok());
  }
}

// A proof written with the skip list [0] is the proof written with no skip list less exactly
// oracle 0's data: the constants and sigmas openings after the three caps, and oracle 0's
// leaf values and Merkle path at the start of every query round.
template <class C>
void expect_skip_list_drops_oracle_zero() {
  auto fixture = lx_test::build_plonk_fixture<C>({.chain_length = 40});
  snark::util::TimingTree timing;
  auto proof = snark::plonk::prove_maybe_warmup<C>(fixture.data.prover_part, fixture.data.common, fixture.inputs(),
                                                   timing);
  ASSERT_TRUE(proof.ok()) << proof.error().message();
  const snark::plonk::Proof<C>& p = proof->proof;
  Write full_out, skipped_out;
  // The list holds oracle indices; an empty one drops nothing.
  const std::vector<size_t> none, oracle_zero = {0};
  ASSERT_TRUE(full_out.write_proof<C>(p, none).ok());
  ASSERT_TRUE(skipped_out.write_proof<C>(p, oracle_zero).ok());
  const std::vector<uint8_t>& full = full_out.bytes();

  constexpr size_t kDigest = C::Hasher::Hash::kBytes;
  // The three caps open the proof and are not dropped, since the skip list leaves oracle openings
  // out but no commitment of this proof.
  const size_t caps = kDigest * (p.wires_cap.len() + p.zs_partial_products_cap.len() + p.quotient_polys_cap.len());
  const size_t oracle_zero_openings = kFieldExtBytes * (p.openings.constants.size() + p.openings.sigmas.size());
  ASSERT_GT(oracle_zero_openings, 0u);
  std::vector<uint8_t> expected(full.begin(), full.begin() + caps);
  // pos is an offset into the full proof. Moving it without copying is how a stretch gets dropped,
  // here the openings of oracle 0.
  size_t pos = caps + oracle_zero_openings;
  // Just the total matters, as the stretch is copied in one piece. zs and lookup_zs count twice,
  // for a second set of openings of the same length.
  const size_t rest_of_openings = kFieldExtBytes * (p.openings.wires.size() + 2 * p.openings.zs.size() +
                                                    2 * p.openings.lookup_zs.size() +
                                                    p.openings.partial_products.size() +
                                                    p.openings.quotient_polys.size() + p.openings.random_polys.size());
  size_t commit_caps = 0;
  for (const auto& cap : p.opening_proof.commit_phase_merkle_caps) commit_caps += kDigest * cap.len();
  // Copies the next n bytes of the full proof and moves past them, so calls must come in the order
  // of the format.
  auto keep = [&](size_t n) {
    expected.insert(expected.end(), full.begin() + pos, full.begin() + pos + n);
    pos += n;
  };
  keep(rest_of_openings + commit_caps);
  // With no query rounds the loop would pass without testing the per-round drop.
  ASSERT_FALSE(p.opening_proof.query_round_proofs.empty());
  for (const auto& round : p.opening_proof.query_round_proofs) {
    const auto& oracles = round.initial_trees_proof.evals_proofs;
    ASSERT_EQ(oracles.size(), 4u);
    // Drops oracle 0 from this round: its leaf values, the count byte of its path and the
    // siblings. The leaf length is not stored, so only the path contributes a count byte.
    pos += kFieldBytes * oracles[0].first.size() + 1 + kDigest * oracles[0].second.siblings.size();
    size_t round_rest = 0;
    for (size_t i = 1; i < oracles.size(); ++i) {
      round_rest += kFieldBytes * oracles[i].first.size() + 1 + kDigest * oracles[i].second.siblings.size();
    }
    // A folding step has the same shape as an oracle opening, but its values are extension
    // elements.
    for (const auto& step : round.steps) round_rest += kFieldExtBytes * step.evals.size() + 1 + kDigest * step.merkle_proof.siblings.size();
    keep(round_rest);
  }
  // Copies the tail after the query rounds without parsing it. pos must not have passed the end,
  // or this unsigned difference would wrap.
  keep(full.size() - pos);
  EXPECT_EQ(skipped_out.bytes(), expected);
  EXPECT_LT(skipped_out.bytes().size(), full.size());
}

// The two configurations differ in digest size, 27 against 32 bytes, so a size fixed for one
// hasher would fail with the other.
TEST(Serialization, TheSkipListDropsExactlyOracleZero) {
  expect_skip_list_drops_oracle_zero<snark::plonk::Blake3GoldilocksConfig>();
  expect_skip_list_drops_oracle_zero<snark::plonk::PoseidonGoldilocksConfig>();
}

}  // namespace
