/*
 * Turns a row's program record into the input chip's columns. The record is first resolved to two
 * 64-bit words, which are written byte by byte; the noise already in the row then yields the
 * digits and the noisy words. Off matrix rows the first word is zero, so the noisy words there
 * carry noise alone.
 */
#include "proof/zk_pow/circuit/chip/input/trace.h"

#include <array>
#include <string>

#include "proof/platform/fatal.h"
#include "proof/zk_pow/circuit/pearl_preprocess.h"

namespace zk_pow::circuit::chip::input {

using pearl_program::BlakeRoundLogic;
using utils::trace_utils::RowBuilder;

namespace {

// Dword d covers bytes 8·d to 8·d + 7, lowest first whatever the host's byte order; a 32-byte
// entry accepts d = 0..3.
template <size_t N>
uint64_t entry_dword(const std::array<uint8_t, N>& entry, uint64_t dword, const char* what) {
  constexpr uint64_t kDwords = N / 8;
  if (dword >= kDwords)
    platform::fatal(std::string(what) + " dword " + std::to_string(dword) + " out of range (" +
                    std::to_string(kDwords) + " dwords)");
  uint64_t v = 0;
  for (uint64_t b = 0; b < 8; ++b) v |= static_cast<uint64_t>(entry[8 * dword + b]) << (8 * b);
  return v;
}

uint64_t first_word(const pearl_program::RoundView& rec, const pearl_noise::MMSlice& strips) {
  if (rec.input != pearl_program::RoundInput::kMatrixDword) return 0;
  // Only the parity of the matrix number counts here.
  const auto& matrix = (rec.matrix & 1) == 0 ? strips.a : strips.b;
  return pearl_preprocess::read_strip_dword(matrix, rec.row, rec.offset);
}

uint64_t second_word(const pearl_program::RoundView& rec, uint64_t first, const pearl_noise::MMSlice& strips,
                     const AuxData& aux) {
  switch (rec.input) {
    case pearl_program::RoundInput::kMatrixDword:
      // Signed and unsigned columns must show the same bytes: 0xff is −1 in one and 255 in the
      // other.
      return first;
    case pearl_program::RoundInput::kRoutingDword:
      return pearl_preprocess::read_routing_dword(strips.routing, rec.row, rec.offset);
    case pearl_program::RoundInput::kExternalDword:
      // External rows reuse the record's fields: matrix is the entry index, row the dword, and the
      // low bit of offset picks chaining values over messages.
      return aux.read_dword((rec.offset & 1) != 0, rec.matrix, rec.row);
    default:
      return 0;
  }
}

}  // namespace

uint64_t AuxData::read_dword(bool which, uint64_t index, uint64_t dword) const {
  if (which) {
    const auto& cv = external_cvs[platform::checked_index(index, external_cvs.size())];
    return entry_dword(cv, dword, "external chaining value");
  }
  const auto& msg = external_msgs[platform::checked_index(index, external_msgs.size())];
  return entry_dword(msg, dword, "external message");
}

// Round cannot be deduced from the records argument, so the default applies unless a caller names
// the legacy type.
template <class Round>
void fill_row_trace(size_t row, RowBuilder& builder, const pearl_noise::MMSlice& strips, const AuxData& aux,
                    std::span<const std::type_identity_t<Round>> records) {
  const pearl_program::RoundView rec =
      pearl_program::RoundTraits<Round>::view(records[platform::checked_index(row, records.size())]);
  const uint64_t w1 = first_word(rec, strips);
  const uint64_t w2 = second_word(rec, w1, strips, aux);
  std::array<int64_t, 8> signed_bytes{};
  for (size_t i = 0; i < 8; ++i) {
    signed_bytes[i] = static_cast<int8_t>(static_cast<uint8_t>(w1 >> (8 * i)));
    builder.dump_i64(signed_bytes[i]);
  }
  for (size_t i = 0; i < 8; ++i) builder.dump_i64(static_cast<uint8_t>(w2 >> (8 * i)));
  // Read before the skip, while the builder still stands on the noise column.
  const int64_t noise = utils::trace_utils::field_to_i64(builder.read(builder.pos));
  builder.skip();
  const auto digits = utils::trace_utils::i64_unpack_base_fixed<kNoiseDigits>(noise, kNoiseBase);
  for (int64_t d : digits) builder.dump_i64(d);
  for (size_t half = 0; half < 2; ++half) {
    int64_t word = 0;
    // Horner from the highest byte, without wrapping the sums to 8 bits: bytes 1, 2, 0, 0 with
    // digits 3, −1, 0, 0 give 4 + 256·1 = 260.
    for (size_t i = 4; i-- > 0;) word = 256 * word + signed_bytes[4 * half + i] + digits[4 * half + i];
    builder.dump_i64(word);
  }
  builder.skip();  // multiplicity
}

// Both versions' records.
template void fill_row_trace<BlakeRoundLogic>(size_t, RowBuilder&, const pearl_noise::MMSlice&, const AuxData&,
                                              std::span<const BlakeRoundLogic>);
template void fill_row_trace<blake3::logic_v1::BlakeRoundLogic>(
    size_t, RowBuilder&, const pearl_noise::MMSlice&, const AuxData&,
    std::span<const blake3::logic_v1::BlakeRoundLogic>);

}  // namespace zk_pow::circuit::chip::input
