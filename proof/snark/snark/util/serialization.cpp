#include "proof/snark/snark/util/serialization.h"

#include <algorithm>

namespace snark::util::serialization {

void Write::write_field_ext(FE x) {
  write_field(x.coeffs[0]);
  write_field(x.coeffs[1]);
}

void Write::write_field_vec(std::span<const F> xs) {
  for (F x : xs) write_field(x);
}

void Write::write_field_ext_vec(std::span<const FE> xs) {
  for (FE x : xs) write_field_ext(x);
}

void Write::write_usize_vec(std::span<const uint64_t> xs) {
  write_usize(xs.size());
  for (uint64_t x : xs) write_usize(x);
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

void Write::write_lut(const std::vector<gates::LookupEntry>& table) {
  write_usize(table.size());
  for (const gates::LookupEntry& entry : table) {
    write_u16(entry.first);
    write_u16(entry.second);
  }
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
  std::vector<F> out;
  out.reserve(std::min(n, remaining() / kFieldBytes));
  for (size_t i = 0; i < n; ++i) {
    LX_TRY_ASSIGN(const F x, read_field());
    out.push_back(x);
  }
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
  std::vector<uint64_t> out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    LX_TRY_ASSIGN(const uint64_t x, read_usize());
    out.push_back(x);
  }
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

IoResult<std::vector<gates::LookupEntry>> Buffer::read_lut() {
  LX_TRY_ASSIGN(const size_t count, read_count(kLookupEntryBytes));
  std::vector<gates::LookupEntry> table;
  table.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    LX_TRY_ASSIGN(const uint16_t input, read_u16());
    LX_TRY_ASSIGN(const uint16_t output, read_u16());
    table.emplace_back(input, output);
  }
  return table;
}

}  // namespace snark::util::serialization
