// The private inputs of one share's checks: the opened strips of A, B^T and the
// routing table, and the external message blocks and chaining values that the
// BLAKE3 commitment program takes from outside its strips. Plain value record.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace zk_pow::api::proof {

using ByteRow = std::vector<uint8_t>;
using Block64 = std::array<uint8_t, 64>;
using Digest32 = std::array<uint8_t, 32>;

struct PrivateProofParams {
  std::vector<ByteRow> s_a;        // one strip per opened A row, in a_rows_indices order
  std::vector<ByteRow> s_b;        // one strip per opened B^T row, in b_cols_indices order
  std::vector<ByteRow> s_routing;  // opened routing rows, 64 bytes each, ascending
  std::vector<Block64> external_msgs;
  std::vector<Digest32> external_cvs;
};

}  // namespace zk_pow::api::proof
