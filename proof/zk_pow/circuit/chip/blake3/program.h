// The BLAKE3 commitment program: the fixed list of compressions that recomputes
// the keyed chunk-tree roots of A, B^T (and the routing table) from opened strips,
// external message blocks and external chaining values. Built once per set of
// public parameters, then read-only: safe to share between threads.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "blake3_raw/blake3_raw.h"
#include "proof/platform/error.h"
#include "proof/zk_pow/api/private_params.h"

namespace zk_pow::api::proof {
struct PublicProofParams;
}

namespace zk_pow::circuit::chip::blake3 {

inline constexpr uint8_t kMatrixA = 0;
inline constexpr uint8_t kMatrixBt = 1;
inline constexpr uint8_t kMatrixRouting = 2;
inline constexpr uint64_t kDwordSize = 8;
inline constexpr uint64_t kChunkLen = 1024;
inline constexpr uint64_t kBlockLen = 64;
inline constexpr uint64_t kRoutingRowBytes = 64;
inline constexpr uint64_t kRoutingEntriesPerRow = 16;

// BLAKE3 domain flags.
using blake3_raw::kChunkEnd;
using blake3_raw::kChunkStart;
using blake3_raw::kKeyedHash;
using blake3_raw::kParent;
using blake3_raw::kRoot;

// The 8 bytes at `offset` of opened row number `row` (position in the opened list).
struct MatDwordId {
  uint64_t row = 0;
  uint64_t offset = 0;
  uint8_t matrix_id = 0;
  bool operator==(const MatDwordId&) const = default;
};

// Eight dwords that form one 64-byte message block.
struct BlakeMsg {
  std::array<MatDwordId, 8> ids{};
  static BlakeMsg contiguous(uint8_t matrix_id, uint64_t row, uint64_t offset);
  bool operator==(const BlakeMsg&) const = default;
};

struct RoutingRowSource {
  uint64_t row = 0;  // position in the list of opened routing rows
  bool operator==(const RoutingRowSource&) const = default;
};
struct ExternalMsgSource {
  uint64_t slot = 0;
  bool operator==(const ExternalMsgSource&) const = default;
};
// A child of a parent node: an earlier instruction or an external chaining-value slot.
struct ChildRef {
  bool is_external_cv = false;
  uint64_t index = 0;
  bool operator==(const ChildRef&) const = default;
};
struct ParentSource {
  ChildRef left, right;
  bool operator==(const ParentSource&) const = default;
};
using MessageSource = std::variant<BlakeMsg, RoutingRowSource, ExternalMsgSource, ParentSource>;

struct BlakeInstruction {
  MessageSource source;
  uint32_t counter_low = 0;
  uint16_t counter_high = 0;
  uint32_t block_len = 0;
  uint32_t flags = 0;
  bool cv_key = false;
  bool is_hash_a = false;
  bool is_hash_b = false;
  bool is_hash_routing = false;

  uint64_t counter() const { return (static_cast<uint64_t>(counter_high) << 32) | counter_low; }
};

struct ExternalMsgSlot {
  uint64_t offset = 0;
  uint8_t matrix_id = 0;
  bool operator==(const ExternalMsgSlot&) const = default;
};
struct AuxiliaryCvLocation {
  uint64_t start = 0;
  uint64_t end = 0;  // exclusive
  uint8_t matrix_id = 0;
  bool operator==(const AuxiliaryCvLocation&) const = default;
};

// What the compiler needs to know of the public parameters, worked out.
struct ProgramShape {
  uint64_t m = 0, n = 0, k = 0;
  uint64_t dot_product_length = 0;
  uint64_t experts = 1;                // E: B^T holds E·n rows
  std::vector<uint64_t> a_rows;        // ascending
  std::vector<uint64_t> b_cols;        // ascending
  uint64_t h = 0, w = 0;
  // Present with the mixture-of-experts data.
  std::optional<uint64_t> padded_routing_entries;
  std::vector<uint32_t> routing_rows;  // ascending
};

// The root of the tree a compilation step covers: an instruction or an auxiliary slot.
using NodeRef = ChildRef;

struct BlakeProgram {
  std::vector<BlakeInstruction> instructions;
  uint64_t h = 0;
  uint64_t w = 0;
  uint64_t dot_product_length = 0;
  uint64_t num_routing_strips = 0;
  uint64_t num_external_msgs = 0;
  uint64_t num_external_cvs = 0;
  std::vector<ExternalMsgSlot> external_msg_slots;
  std::vector<AuxiliaryCvLocation> aux_cv_slots;

  // Compiles from public parameters (their sanity limits must have passed).
  static platform::Result<BlakeProgram> create(const api::proof::PublicProofParams& params);
  static platform::Result<BlakeProgram> compile(const ProgramShape& shape);

  // Runs the program over the private inputs with the key words; returns (hash_a, hash_b).
  platform::Result<std::pair<api::proof::Digest32, api::proof::Digest32>> evaluate_blake(
      const std::array<uint32_t, 8>& key_words, const api::proof::PrivateProofParams& priv,
      const std::optional<api::proof::Digest32>& expected_routing) const;
};

// Appends the compression of [start, end) of a matrix of `rows` rows of `row_len`
// bytes, of which the rows `opened` (strictly ascending, else an error) show their first
// `strip_width` bytes.
platform::Result<NodeRef> recursive_compilation(uint64_t start, uint64_t end, uint64_t rows,
                                                uint64_t row_len, const std::vector<uint64_t>& opened,
                                                uint64_t strip_width, uint8_t matrix_id, bool routing,
                                                BlakeProgram& program);

// The routing rows (16 entries each) that the tile's tokens use: ascending, distinct.
std::vector<uint32_t> routing_blake_hotspot_rows(uint32_t start, const std::vector<uint32_t>& inner);

std::array<uint32_t, 8> key_words_from_bytes(const api::proof::Digest32& key);

}  // namespace zk_pow::circuit::chip::blake3
