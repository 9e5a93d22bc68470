#include "proof/snark/snark/util/serialization.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

#include "proof/platform/fatal.h"
#include "proof/snark/snark/fri/proof.h"
#include "proof/snark/snark/plonk/proof.h"
#include "proof/snark/snark/util/serialization_fields.h"

namespace snark::util::serialization {

void Write::record_size_changed() { platform::fatal("a record changed while it was written"); }

void Write::write_field_ext(FE x) {
  write_record([&](auto out) { return fields::put_field(fields::put_field(out, x.coeffs[0]), x.coeffs[1]); });
}

// Lists are the bulk of a proof: the space is appended once and the words stored into it.
void Write::write_field_vec(std::span<const F> xs) {
  write_record([&](auto out) { return fields::put_field_vec(out, xs); });
}

void Write::write_field_ext_vec(std::span<const FE> xs) {
  write_record([&](auto out) { return fields::put_field_ext_vec(out, xs); });
}

void Write::write_usize_vec(std::span<const uint64_t> xs) {
  write_record([&](auto out) { return fields::put_usize_vec(out, xs); });
}

void Write::write_target(Target t) {
  if (t.is_virtual()) {
    write_u8(kVirtualTargetTag);
    write_usize(t.virtual_index());
    return;
  }
  write_u8(kWireTargetTag);
  write_usize(t.first_word());
  write_usize(t.second_word());
}

void Write::write_target_ext(ExtensionTarget t) {
  write_target(t[0]);
  write_target(t[1]);
}

void Write::write_target_hash(const hash::HashOutTarget& t) {
  for (Target element : t.elements) write_target(element);
}

template <class H>
void Write::write_hash(const typename H::Hash& digest) {
  using Hash = typename H::Hash;
  write_record([&](auto out) { return fields::put_digests<Hash>(out, std::span<const Hash>(&digest, 1)); });
}

template <class H>
void Write::write_merkle_cap(const hash::MerkleCap<H>& cap) {
  using Hash = typename H::Hash;
  write_record([&](auto out) { return fields::put_digests<Hash>(out, std::span<const Hash>(cap.digests)); });
}

template <class H>
void Write::write_merkle_proof(const hash::MerkleProof<H>& proof) {
  using Hash = typename H::Hash;
  if (proof.siblings.size() > kMaxMerkleProofLength) platform::fatal("Merkle proof length must fit in u8.");
  write_record([&](auto out) {
    out.template put<uint8_t>(static_cast<uint8_t>(proof.siblings.size()));
    return fields::put_digests<Hash>(out, std::span<const Hash>(proof.siblings));
  });
}

void Write::write_lut(const std::vector<gates::LookupEntry>& table) {
  write_record([&](auto out) { return fields::put_lut(out, table); });
}

namespace {

bool is_skipped(std::span<const size_t> skip_oracles, size_t oracle) {
  return std::find(skip_oracles.begin(), skip_oracles.end(), oracle) != skip_oracles.end();
}

}  // namespace

void Write::write_opening_set(const plonk::OpeningSet& openings, std::span<const size_t> skip_oracles) {
  if (!is_skipped(skip_oracles, plonk::kConstantsSigmasOracle)) {
    write_field_ext_vec(openings.constants);
    write_field_ext_vec(openings.sigmas);
  }
  for (const auto* list : {&openings.wires, &openings.zs, &openings.zs_next, &openings.lookup_zs,
                           &openings.lookup_zs_next, &openings.partial_products, &openings.quotient_polys,
                           &openings.random_polys}) {
    write_field_ext_vec(*list);
  }
}

template <plonk::GenericConfig C>
void Write::write_fri_proof(const fri::FriProof<C>& proof, std::span<const size_t> skip_oracles) {
  using H = typename C::Hasher;
  for (const auto& cap : proof.commit_phase_merkle_caps) write_merkle_cap<H>(cap);
  for (const auto& round : proof.query_round_proofs) {
    const auto& evals_proofs = round.initial_trees_proof.evals_proofs;
    for (size_t oracle = 0; oracle < evals_proofs.size(); ++oracle) {
      if (is_skipped(skip_oracles, oracle)) continue;
      write_field_vec(evals_proofs[oracle].first);
      write_merkle_proof<H>(evals_proofs[oracle].second);
    }
    for (const auto& step : round.steps) {
      write_field_ext_vec(step.evals);
      write_merkle_proof<H>(step.merkle_proof);
    }
  }
  write_field_ext_vec(proof.final_poly.coeffs);
  write_field(proof.pow_witness);
}

namespace {

// The bytes write_proof appends, so that the list grows once: a proof is written in many
// small pieces, and regrowing would copy it several times over.
template <plonk::GenericConfig C>
size_t proof_size(const plonk::Proof<C>& proof, std::span<const size_t> skip_oracles) {
  constexpr size_t kDigest = C::Hasher::Hash::kBytes;
  const auto path = [](const auto& merkle_proof) { return 1 + kDigest * merkle_proof.siblings.size(); };
  const plonk::OpeningSet& o = proof.openings;
  size_t size = kDigest * (proof.wires_cap.len() + proof.zs_partial_products_cap.len() + proof.quotient_polys_cap.len());
  size_t ext = o.wires.size() + o.zs.size() + o.zs_next.size() + o.lookup_zs.size() + o.lookup_zs_next.size() +
               o.partial_products.size() + o.quotient_polys.size() + o.random_polys.size();
  if (!is_skipped(skip_oracles, plonk::kConstantsSigmasOracle)) ext += o.constants.size() + o.sigmas.size();
  for (const auto& cap : proof.opening_proof.commit_phase_merkle_caps) size += kDigest * cap.len();
  for (const auto& round : proof.opening_proof.query_round_proofs) {
    const auto& evals_proofs = round.initial_trees_proof.evals_proofs;
    for (size_t oracle = 0; oracle < evals_proofs.size(); ++oracle) {
      if (!is_skipped(skip_oracles, oracle)) size += kFieldBytes * evals_proofs[oracle].first.size() + path(evals_proofs[oracle].second);
    }
    for (const auto& step : round.steps) size += kFieldExtBytes * step.evals.size() + path(step.merkle_proof);
  }
  ext += proof.opening_proof.final_poly.coeffs.size();
  return size + kFieldExtBytes * ext + kFieldBytes;
}

}  // namespace

template <plonk::GenericConfig C>
platform::Status Write::write_proof(const plonk::Proof<C>& proof, std::span<const size_t> skip_oracles) {
  using H = typename C::Hasher;
  out_.reserve_more(proof_size(proof, skip_oracles));
  write_merkle_cap<H>(proof.wires_cap);
  write_merkle_cap<H>(proof.zs_partial_products_cap);
  write_merkle_cap<H>(proof.quotient_polys_cap);
  write_opening_set(proof.openings, skip_oracles);
  write_fri_proof<C>(proof.opening_proof, skip_oracles);
  return platform::ok_status();
}

IoResult<bool> Buffer::read_bool() {
  LX_TRY_ASSIGN(const uint8_t byte, read_u8());
  if (byte > 1) return IoError();
  return byte == 1;
}

IoResult<std::vector<uint8_t>> Buffer::read_bytes(size_t n) {
  if (n > remaining()) return IoError();
  std::vector<uint8_t> out(n);
  if (!reader_.get_bytes(out.data(), n).ok()) return IoError();
  return out;
}

platform::Status Buffer::read_bytes_into(std::span<uint8_t> out) {
  if (!reader_.get_bytes(out.data(), out.size()).ok()) return IoError();
  return platform::ok_status();
}

IoResult<F> Buffer::read_field() {
  LX_TRY_ASSIGN(const uint64_t word, read_usize());
  if (word >= F::ORDER) return IoError();
  return F::from_canonical_u64(word);
}

IoResult<FE> Buffer::read_field_ext() {
  LX_TRY_ASSIGN(const F c0, read_field());
  LX_TRY_ASSIGN(const F c1, read_field());
  return FE(c0, c1);
}

IoResult<std::vector<F>> Buffer::read_field_vec(size_t n) {
  if (n > remaining() / kFieldBytes) {
    // Short: the whole elements there are are still consumed and checked one by one.
    std::vector<F> out;
    for (size_t i = 0; i < n; ++i) {
      LX_TRY_ASSIGN(const F x, read_field());
      out.push_back(x);
    }
    return out;
  }
  // One bounds test for the list; each word is still checked to be canonical, and a bad
  // one leaves the position right after it.
  const uint8_t* in = unread_bytes().data();
  std::vector<F> out(n);
  for (size_t i = 0; i < n; ++i) {
    const uint64_t word = platform::encoding::load_le<uint64_t>(in + kFieldBytes * i);
    if (word >= F::ORDER) {
      (void)reader_.skip(kFieldBytes * (i + 1));
      return IoError();
    }
    out[i] = F::from_canonical_u64(word);
  }
  (void)reader_.skip(kFieldBytes * n);
  return out;
}

IoResult<std::vector<FE>> Buffer::read_field_ext_vec(size_t n) {
  std::vector<FE> out;
  out.reserve(std::min(n, remaining() / kFieldExtBytes));
  for (size_t i = 0; i < n; ++i) {
    LX_TRY_ASSIGN(const FE x, read_field_ext());
    out.push_back(x);
  }
  return out;
}

IoResult<size_t> Buffer::read_count(size_t min_element_bytes) {
  LX_TRY_ASSIGN(const uint64_t count, read_usize());
  if (min_element_bytes > 0 && count > remaining() / min_element_bytes) return IoError();
  return static_cast<size_t>(count);
}

IoResult<std::vector<uint64_t>> Buffer::read_usize_vec() {
  LX_TRY_ASSIGN(const size_t count, read_count(sizeof(uint64_t)));
  // The count is within the remaining bytes: the words are read without further tests.
  const uint8_t* in = unread_bytes().data();
  std::vector<uint64_t> out(count);
  for (size_t i = 0; i < count; ++i) out[i] = platform::encoding::load_le<uint64_t>(in + sizeof(uint64_t) * i);
  (void)reader_.skip(sizeof(uint64_t) * count);
  return out;
}

IoResult<Target> Buffer::read_target() {
  LX_TRY_ASSIGN(const uint8_t tag, read_u8());
  if (tag == kVirtualTargetTag) {
    LX_TRY_ASSIGN(const uint64_t index, read_usize());
    return Target::virtual_target(index);
  }
  if (tag != kWireTargetTag) return IoError();
  LX_TRY_ASSIGN(const uint64_t row, read_usize());
  LX_TRY_ASSIGN(const uint64_t column, read_usize());
  return Target::wire(row, column);
}

IoResult<ExtensionTarget> Buffer::read_target_ext() {
  LX_TRY_ASSIGN(const Target t0, read_target());
  LX_TRY_ASSIGN(const Target t1, read_target());
  return ExtensionTarget{{t0, t1}};
}

IoResult<hash::HashOutTarget> Buffer::read_target_hash() {
  hash::HashOutTarget t;
  for (Target& element : t.elements) {
    LX_TRY_ASSIGN(element, read_target());
  }
  return t;
}

template <class H>
IoResult<typename H::Hash> Buffer::read_hash() {
  using Hash = typename H::Hash;
  std::array<uint8_t, Hash::kBytes> bytes;
  if (!reader_.get_bytes(bytes.data(), bytes.size()).ok()) return IoError();
  if constexpr (fields::kHeldAsFieldWords<Hash>) {
    // Its words are read as strictly as field elements: a word at or above p would be a
    // second byte form of the same digest.
    for (size_t at = 0; at < bytes.size(); at += kFieldBytes) {
      if (platform::encoding::load_le<uint64_t>(bytes.data() + at) >= F::ORDER) return IoError();
    }
  }
  return Hash::from_bytes(bytes);
}

template <class H>
IoResult<std::vector<typename H::Hash>> Buffer::read_cap_digests(size_t n) {
  using Hash = typename H::Hash;
  if constexpr (fields::kHeldAsBytes<Hash>) {
    // The list's bytes are its digests: one bounds test and one copy. A short list still
    // consumes the whole digests there are, as reading them one by one would.
    if (n > remaining() / Hash::kBytes) {
      (void)reader_.skip(Hash::kBytes * (remaining() / Hash::kBytes));
      return IoError();
    }
    std::vector<Hash> digests(n);
    if (n != 0 && !reader_.get_bytes(digests.data(), Hash::kBytes * n).ok()) return IoError();
    return digests;
  }
  std::vector<typename H::Hash> digests;
  digests.reserve(std::min(n, remaining() / H::Hash::kBytes));
  for (size_t i = 0; i < n; ++i) {
    LX_TRY_ASSIGN(auto digest, read_hash<H>());
    digests.push_back(digest);
  }
  return digests;
}

template <class H>
IoResult<hash::MerkleCap<H>> Buffer::read_merkle_cap(uint64_t height) {
  if (height >= kMaxCapHeight) return IoError();
  const size_t count = size_t{1} << height;
  if (count > remaining() / H::Hash::kBytes) return IoError();
  hash::MerkleCap<H> cap;
  LX_TRY_ASSIGN(cap.digests, read_cap_digests<H>(count));
  return cap;
}

template <class H>
IoResult<hash::MerkleProof<H>> Buffer::read_merkle_proof() {
  LX_TRY_ASSIGN(const uint8_t count, read_u8());
  hash::MerkleProof<H> proof;
  LX_TRY_ASSIGN(proof.siblings, read_cap_digests<H>(count));
  return proof;
}

IoResult<std::vector<gates::LookupEntry>> Buffer::read_lut() {
  LX_TRY_ASSIGN(const size_t count, read_count(kLookupEntryBytes));
  // The count is within the remaining bytes: the pairs are read without further tests.
  const uint8_t* in = unread_bytes().data();
  std::vector<gates::LookupEntry> table(count);
  for (size_t i = 0; i < count; ++i) {
    table[i].first = platform::encoding::load_le<uint16_t>(in + kLookupEntryBytes * i);
    table[i].second = platform::encoding::load_le<uint16_t>(in + kLookupEntryBytes * i + sizeof(uint16_t));
  }
  (void)reader_.skip(kLookupEntryBytes * count);
  return table;
}

template void Write::write_fri_proof<plonk::PoseidonGoldilocksConfig>(
    const fri::FriProof<plonk::PoseidonGoldilocksConfig>&, std::span<const size_t>);
template void Write::write_fri_proof<plonk::Blake3GoldilocksConfig>(const fri::FriProof<plonk::Blake3GoldilocksConfig>&,
                                                                    std::span<const size_t>);
template platform::Status Write::write_proof<plonk::PoseidonGoldilocksConfig>(
    const plonk::Proof<plonk::PoseidonGoldilocksConfig>&, std::span<const size_t>);
template platform::Status Write::write_proof<plonk::Blake3GoldilocksConfig>(
    const plonk::Proof<plonk::Blake3GoldilocksConfig>&, std::span<const size_t>);
template void Write::write_hash<hash::PoseidonHash>(const hash::PoseidonHash::Hash&);
template void Write::write_merkle_cap<hash::PoseidonHash>(const hash::MerkleCap<hash::PoseidonHash>&);
template void Write::write_merkle_proof<hash::PoseidonHash>(const hash::MerkleProof<hash::PoseidonHash>&);
template IoResult<hash::PoseidonHash::Hash> Buffer::read_hash<hash::PoseidonHash>();
template IoResult<std::vector<hash::PoseidonHash::Hash>> Buffer::read_cap_digests<hash::PoseidonHash>(size_t);
template IoResult<hash::MerkleCap<hash::PoseidonHash>> Buffer::read_merkle_cap<hash::PoseidonHash>(uint64_t);
template IoResult<hash::MerkleProof<hash::PoseidonHash>> Buffer::read_merkle_proof<hash::PoseidonHash>();
template void Write::write_hash<hash::Blake3Hash>(const hash::Blake3Hash::Hash&);
template void Write::write_merkle_cap<hash::Blake3Hash>(const hash::MerkleCap<hash::Blake3Hash>&);
template void Write::write_merkle_proof<hash::Blake3Hash>(const hash::MerkleProof<hash::Blake3Hash>&);
template IoResult<hash::Blake3Hash::Hash> Buffer::read_hash<hash::Blake3Hash>();
template IoResult<std::vector<hash::Blake3Hash::Hash>> Buffer::read_cap_digests<hash::Blake3Hash>(size_t);
template IoResult<hash::MerkleCap<hash::Blake3Hash>> Buffer::read_merkle_cap<hash::Blake3Hash>(uint64_t);
template IoResult<hash::MerkleProof<hash::Blake3Hash>> Buffer::read_merkle_proof<hash::Blake3Hash>();

}  // namespace snark::util::serialization
