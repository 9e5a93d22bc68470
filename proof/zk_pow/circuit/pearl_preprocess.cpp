#include "proof/zk_pow/circuit/pearl_preprocess.h"

#include <string>

namespace zk_pow::circuit::pearl_preprocess {

using platform::Error;

platform::Result<uint64_t> read_dword_from_matrix(const std::vector<api::proof::ByteRow>& s_a,
                                                  const std::vector<api::proof::ByteRow>& s_b,
                                                  const chip::blake3::MatDwordId& id) {
  const auto& strips = id.matrix_id == chip::blake3::kMatrixA ? s_a : s_b;
  if (id.row >= strips.size())
    return Error("strip row " + std::to_string(id.row) + " out of range (" +
                 std::to_string(strips.size()) + " strips)");
  const api::proof::ByteRow& row = strips[id.row];
  if (id.offset > row.size() || row.size() - id.offset < chip::blake3::kDwordSize)
    return Error("strip read at offset " + std::to_string(id.offset) + " past strip length " +
                 std::to_string(row.size()));
  uint64_t v = 0;
  for (uint64_t i = 0; i < chip::blake3::kDwordSize; ++i)
    v |= static_cast<uint64_t>(row[id.offset + i]) << (8 * i);
  return v;
}

platform::Result<api::proof::Block64> read_blake_msg_from_matrix(const std::vector<api::proof::ByteRow>& s_a,
                                                          const std::vector<api::proof::ByteRow>& s_b,
                                                          const chip::blake3::BlakeMsg& msg) {
  api::proof::Block64 block{};
  for (size_t i = 0; i < msg.ids.size(); ++i) {
    LX_TRY_ASSIGN(uint64_t v, read_dword_from_matrix(s_a, s_b, msg.ids[i]));
    for (size_t b = 0; b < 8; ++b) block[8 * i + b] = static_cast<uint8_t>(v >> (8 * b));
  }
  return block;
}

}  // namespace zk_pow::circuit::pearl_preprocess
