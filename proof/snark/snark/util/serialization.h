// The byte primitives of every stored circuit, gate and proof: Write appends little-endian
// encodings to a growable byte list it owns; Buffer reads them back from a borrowed slice
// with a position. Every failed read is IoError. Both are layered on the one record codec
// (platform::encoding). Not thread-safe per object; objects are cheap and local.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "proof/platform/encoding.h"
#include "proof/platform/error.h"
#include "proof/snark/field/extension/quadratic.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/snark/gates/lookup_table.h"
#include "proof/snark/snark/iop/ext_target.h"
#include "proof/snark/snark/iop/target.h"

namespace snark::util::serialization {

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

  // A u64 pair count, then per pair the input and the output as 16-bit values.
  void write_lut(const std::vector<gates::LookupEntry>& table);

  const std::vector<uint8_t>& bytes() const { return out_.bytes(); }
  std::vector<uint8_t> take() { return out_.take(); }

 private:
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

  // Only canonical words are accepted.
  IoResult<F> read_field();
  IoResult<FE> read_field_ext();
  // `n` elements, a count the caller knows; the first failing element ends the read.
  IoResult<std::vector<F>> read_field_vec(size_t n);
  IoResult<std::vector<FE>> read_field_ext_vec(size_t n);
  IoResult<std::vector<uint64_t>> read_usize_vec();

  IoResult<Target> read_target();
  IoResult<ExtensionTarget> read_target_ext();

  IoResult<std::vector<gates::LookupEntry>> read_lut();

  // A count read from the input, checked against the bytes that remain: each element takes
  // at least `min_element_bytes`.
  IoResult<size_t> read_count(size_t min_element_bytes);

 private:
  template <class T>
  IoResult<T> read_int() {
    auto value = reader_.get<T>();
    if (!value.ok()) return IoError();
    return value.value();
  }

  std::span<const uint8_t> bytes_;
  platform::encoding::Reader reader_;
};

}  // namespace snark::util::serialization
