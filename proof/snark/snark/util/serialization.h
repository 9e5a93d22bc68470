// The byte primitives of every stored circuit, gate and proof: Write appends little-endian
// encodings to a growable byte list it owns; Buffer reads them back from a borrowed slice
// with a position. Every failed read is IoError. Both are layered on the one record codec
// (platform::encoding). Not thread-safe per object; objects are cheap and local.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "proof/platform/encoding.h"
#include "proof/platform/error.h"
#include "proof/snark/field/extension/quadratic.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/snark/hash/config.h"
#include "proof/snark/snark/hash/merkle_proofs.h"
#include "proof/snark/snark/hash/merkle_tree.h"

// The types of the higher layers whose byte forms Write and Buffer carry. Those members
// are defined where the types live (util/serialization_circuit.cpp for targets,
// fri/proof_serialization.cpp, plonk/proof_serialization.cpp and
// plonk/circuit_data_serialization.cpp), so these primitives include nothing above the
// hash layer; a caller of such a member includes the type's own header.
namespace snark::iop {
class Target;
struct ExtensionTarget;
}  // namespace snark::iop

namespace snark::hash {
struct HashOutTarget;
}  // namespace snark::hash

namespace snark::gates {
using LookupEntry = std::pair<uint16_t, uint16_t>;  // as lookup_table_data.h declares it
}  // namespace snark::gates

namespace snark::plonk {
struct OpeningSet;
struct CommonCircuitData;
template <GenericConfig C>
struct Proof;
template <GenericConfig C>
struct VerifierCircuitData;
}  // namespace snark::plonk

namespace snark::fri {
struct FriConfig;
template <plonk::GenericConfig C>
struct FriProof;
}  // namespace snark::fri

namespace snark::util::serialization {

namespace gate_serialization {
class GateSerializer;
}  // namespace gate_serialization

using F = snark_field::GoldilocksField;
using FE = snark_field::QuadraticExtension;
using iop::ExtensionTarget;
using iop::Target;

inline constexpr const char* kIoErrorText = "IoError";

// The single error of every failed read or write. It carries no data; its text is
// "IoError". It converts to the library's error value, so results compose with the rest.
class IoError : public platform::Error {
 public:
  IoError() : platform::Error(kIoErrorText) {}
};

template <class T>
using IoResult = platform::Result<T>;

// Bytes per encoded value.
inline constexpr size_t kFieldBytes = 8;
inline constexpr size_t kFieldExtBytes = 2 * kFieldBytes;
inline constexpr size_t kLookupEntryBytes = 4;
inline constexpr uint8_t kVirtualTargetTag = 0;
inline constexpr uint8_t kWireTargetTag = 1;
// A Merkle proof's sibling count is one byte.
inline constexpr size_t kMaxMerkleProofLength = 255;
// Cap heights a reader accepts: 2^h digests for h below this.
inline constexpr uint64_t kMaxCapHeight = 32;

// The writer: appends to the byte list it owns. Writes cannot fail.
class Write {
 public:
  Write() = default;

  void write_u8(uint8_t x) { out_.put(x); }
  void write_u16(uint16_t x) { out_.put(x); }
  void write_u32(uint32_t x) { out_.put(x); }
  void write_usize(uint64_t x) { out_.put(x); }
  void write_bool(bool x) { out_.put(static_cast<uint8_t>(x ? 1 : 0)); }
  void write_bytes(std::span<const uint8_t> bytes) { out_.put_bytes(bytes.data(), bytes.size()); }

  // The canonical value: a word at or above p is written as the word minus p.
  void write_field(F x) { out_.put(x.to_canonical_u64()); }
  // Component 0, then component 1.
  void write_field_ext(FE x);
  // The elements without a count.
  void write_field_vec(std::span<const F> xs);
  void write_field_ext_vec(std::span<const FE> xs);
  // A u64 count, then each value.
  void write_usize_vec(std::span<const uint64_t> xs);

  // Tag 0 and the index for a virtual target; tag 1, the row and the column for a wire.
  void write_target(Target t);
  void write_target_ext(ExtensionTarget t);
  void write_target_hash(const hash::HashOutTarget& t);

  // Digests of hasher H (PoseidonHash: 32 bytes, Blake3Hash: 27 bytes), as their bytes.
  template <class H>
  void write_hash(const typename H::Hash& digest);
  // The 2^h digests of a cap, without a count.
  template <class H>
  void write_merkle_cap(const hash::MerkleCap<H>& cap);
  // The sibling count as one byte (more than 255 stops with "Merkle proof length must fit
  // in u8."), then the siblings.
  template <class H>
  void write_merkle_proof(const hash::MerkleProof<H>& proof);

  // A u64 pair count, then per pair the input and the output as 16-bit values.
  void write_lut(const std::vector<gates::LookupEntry>& table);

  // The lists of an opening set as extension elements, without counts: constants and
  // sigmas (only when oracle 0 is not in skip_oracles), wires, zs, zs_next, lookup_zs,
  // lookup_zs_next, partial_products, quotient_polys, random_polys.
  void write_opening_set(const plonk::OpeningSet& openings, std::span<const size_t> skip_oracles);
  // A FRI proof without counts except the Merkle path lengths: the commit-phase caps; per
  // query round the leaf values and Merkle proof of every oracle not in skip_oracles
  // (nothing at all for a skipped one), then per step its extension values and Merkle
  // proof; the final polynomial's coefficients; the proof-of-work witness.
  template <plonk::GenericConfig C>
  void write_fri_proof(const fri::FriProof<C>& proof, std::span<const size_t> skip_oracles);
  // A proof: the wires, Z and quotient caps, the opening set, the FRI proof, each with
  // skip_oracles. Digests take their hasher's width (27 bytes for Blake3Hash, 32 for
  // PoseidonHash). Writing cannot fail: the result is always success; a Merkle path of
  // more than 255 siblings stops (write_merkle_proof).
  template <plonk::GenericConfig C>
  platform::Status write_proof(const plonk::Proof<C>& proof, std::span<const size_t> skip_oracles);

  // rate_bits, cap_height, num_query_rounds (u64), proof_of_work_bits (u32), the strategy
  // tag (0 Fixed, 1 ConstantArityBits, 2 MinSize) and its data: Fixed a u64 list,
  // ConstantArityBits its two u64, MinSize 0 or 1 followed by the value.
  void write_fri_config(const fri::FriConfig& config);
  // The common data's fields in declaration order, the gates last (a count, then each
  // through the serializer); the first gate the serializer refuses ends the write with
  // IoError, leaving what was appended.
  platform::Status write_common_circuit_data(const plonk::CommonCircuitData& common,
                                             const gate_serialization::GateSerializer& gates);
  // The cap height h (a cap whose length is not a power of two stops), the cap's 2^h
  // digests, the circuit digest, then the common data.
  template <plonk::GenericConfig C>
  platform::Status write_verifier_circuit_data(const plonk::VerifierCircuitData<C>& data,
                                               const gate_serialization::GateSerializer& gates);

  // Appends the record that `put_fields(sink)` puts (returning the sink advanced): it runs
  // once over a platform::encoding::ByteCount and once over a ByteFill at room of exactly
  // that size, so the whole record costs one bounds test. When the list grows for it, it
  // takes `room_after` more bytes for what follows.
  template <class PutFields>
  void write_record(const PutFields& put_fields, size_t room_after = 0) {
    const size_t len = put_fields(platform::encoding::ByteCount{}).bytes();
    uint8_t* at = out_.extend(len, room_after);
    if (put_fields(platform::encoding::ByteFill(at)).end() != at + len) record_size_changed();
  }

  const std::vector<uint8_t>& bytes() const { return out_.bytes(); }
  std::vector<uint8_t> take() { return out_.take(); }

 private:
  // A record put different bytes the second time: the fields changed under the writer.
  [[noreturn]] static void record_size_changed();

  platform::encoding::Writer out_;
};

// The reader over a borrowed slice (it must outlive the buffer). The position only grows
// and never passes the length. A failed read leaves the position after the last primitive
// it consumed: a bad boolean byte, a non-canonical field word and a bad target tag are
// consumed; a short read consumes nothing of the primitive it could not complete. A list
// count larger than the remaining bytes can hold fails right after the count, before any
// space is reserved.
class Buffer {
 public:
  explicit Buffer(std::span<const uint8_t> bytes) : bytes_(bytes), reader_(bytes.data(), bytes.size()) {}
  // A temporary byte list would dangle.
  explicit Buffer(std::vector<uint8_t>&&) = delete;

  uint64_t pos() const { return bytes_.size() - reader_.remaining(); }
  size_t len() const { return bytes_.size(); }
  size_t remaining() const { return reader_.remaining(); }
  std::span<const uint8_t> bytes() const { return bytes_; }
  std::span<const uint8_t> unread_bytes() const { return bytes_.subspan(pos()); }

  IoResult<uint8_t> read_u8() { return read_int<uint8_t>(); }
  IoResult<uint16_t> read_u16() { return read_int<uint16_t>(); }
  IoResult<uint32_t> read_u32() { return read_int<uint32_t>(); }
  IoResult<uint64_t> read_usize() { return read_int<uint64_t>(); }
  IoResult<bool> read_bool();
  // Exactly `n` raw bytes.
  IoResult<std::vector<uint8_t>> read_bytes(size_t n);
  // Exactly out.size() raw bytes into `out`; a short read consumes nothing.
  platform::Status read_bytes_into(std::span<uint8_t> out);

  // Only canonical words are accepted.
  IoResult<F> read_field();
  IoResult<FE> read_field_ext();
  // `n` elements, a count the caller knows; the first failing element ends the read.
  IoResult<std::vector<F>> read_field_vec(size_t n);
  IoResult<std::vector<FE>> read_field_ext_vec(size_t n);
  // The same two reads under the names the pearl prover's readers use.
  IoResult<std::vector<F>> read_field_elements(size_t n) { return read_field_vec(n); }
  IoResult<std::vector<FE>> read_extension_elements(size_t n) { return read_field_ext_vec(n); }
  IoResult<std::vector<uint64_t>> read_usize_vec();

  IoResult<Target> read_target();
  IoResult<ExtensionTarget> read_target_ext();
  IoResult<hash::HashOutTarget> read_target_hash();

  // One digest of hasher H; its bytes are taken as they are.
  template <class H>
  IoResult<typename H::Hash> read_hash();
  // `n` digests, a count the caller knows.
  template <class H>
  IoResult<std::vector<typename H::Hash>> read_cap_digests(size_t n);
  // The 2^height digests of a cap. A height of 32 or more, or more digests than the
  // remaining bytes hold, fails before anything is reserved or read.
  template <class H>
  IoResult<hash::MerkleCap<H>> read_merkle_cap(uint64_t height);
  // A count byte, then that many digests.
  template <class H>
  IoResult<hash::MerkleProof<H>> read_merkle_proof();

  IoResult<std::vector<gates::LookupEntry>> read_lut();

  // The forms Write produces. A bad strategy tag (3 or more) or MinSize option byte (2 or
  // more) is IoError.
  IoResult<fri::FriConfig> read_fri_config();
  // Reads the fields in order, handing the data read so far to the serializer for each
  // gate. Then refuses (IoError) data that no build produces and that would break the
  // prover or verifier (check_built_shape), and empty lookup tables.
  IoResult<plonk::CommonCircuitData> read_common_circuit_data(const gate_serialization::GateSerializer& gates);
  // The cap (heights of 32 or more are IoError), the digest and the common data; a cap
  // other than 2^cap_height digests of the common data's configuration is IoError.
  template <plonk::GenericConfig C>
  IoResult<plonk::VerifierCircuitData<C>> read_verifier_circuit_data(const gate_serialization::GateSerializer& gates);

  // A count read from the input, checked against the bytes that remain: each element takes
  // at least `min_element_bytes`.
  IoResult<size_t> read_count(size_t min_element_bytes);

 private:
  template <class T>
  IoResult<T> read_int() {
    const uint8_t* at = reader_.take(sizeof(T));
    if (at == nullptr) return IoError();
    return platform::encoding::load_le<T>(at);
  }

  std::span<const uint8_t> bytes_;
  platform::encoding::Reader reader_;
};

}  // namespace snark::util::serialization
