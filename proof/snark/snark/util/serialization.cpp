// The byte primitives: integers, field elements, digests, caps, Merkle proofs, tables.
#include "proof/snark/snark/util/serialization.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

#include "proof/platform/fatal.h"
#include "proof/snark/snark/hash/merkle_proofs.h"
#include "proof/snark/snark/hash/merkle_tree.h"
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

#define LX_HASHER_FORMS(H)                                                        \
  template void Write::write_hash<H>(const H::Hash&);                             \
  template void Write::write_merkle_cap<H>(const hash::MerkleCap<H>&);            \
  template void Write::write_merkle_proof<H>(const hash::MerkleProof<H>&);        \
  template IoResult<H::Hash> Buffer::read_hash<H>();                              \
  template IoResult<std::vector<H::Hash>> Buffer::read_cap_digests<H>(size_t);    \
  template IoResult<hash::MerkleCap<H>> Buffer::read_merkle_cap<H>(uint64_t);     \
  template IoResult<hash::MerkleProof<H>> Buffer::read_merkle_proof<H>();
LX_FOR_EACH_HASHER(LX_HASHER_FORMS)
#undef LX_HASHER_FORMS

}  // namespace snark::util::serialization
