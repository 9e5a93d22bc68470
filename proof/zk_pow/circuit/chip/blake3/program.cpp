/*
 * Compiles the keyed BLAKE3 hashing of two matrices and an optional routing table into one list of
 * block compressions, and replays that list on private data to get the digests. The shape comes
 * from the public parameters; each padded byte range is then walked as a hash tree. Whole subtrees
 * without an opened byte become external chaining value slots, and unopened blocks inside touched
 * chunks become external message slots. The trees append to one shared program, so instruction and
 * slot indices run across all of them. Instruction order carries meaning: a block without the key
 * chains from the instruction just before it, and parents refer back to earlier ones.
 */
#include "proof/zk_pow/circuit/chip/blake3/program.h"

#include <algorithm>
#include <bit>
#include <string>

#include "proof/platform/blake3_raw.h"
#include "proof/zk_pow/api/public_params.h"
#include "proof/zk_pow/circuit/pearl_preprocess.h"

namespace zk_pow::circuit::chip::blake3 {

using platform::Error;
using platform::Result;

namespace {

// A multiple of the chunk length stays as it is: with 1024-byte chunks, 1 gives 1024, 1024 gives
// 1024, and 0 gives 0, which chunk_blocks later rejects as an empty range.
uint64_t round_up_to_chunk(uint64_t len) { return (len + kChunkLen - 1) / kChunkLen * kChunkLen; }

// The largest power of two strictly below len (len >= 2): BLAKE3's left-subtree size.
uint64_t largest_pow2_below(uint64_t len) { return std::bit_floor(len - 1); }

// The position of `row` in the ascending list, if it is there.
std::optional<uint64_t> position_of(const std::vector<uint64_t>& opened, uint64_t row) {
  auto it = std::lower_bound(opened.begin(), opened.end(), row);
  if (it == opened.end() || *it != row) return std::nullopt;
  return static_cast<uint64_t>(it - opened.begin());
}

// Keeps 48 bits of the counter, matching the 32 low and 16 high bits that verify_init_state packs
// into the tweak; higher bits are dropped.
void set_counter(BlakeInstruction& ins, uint64_t counter) {
  ins.counter_low = static_cast<uint32_t>(counter);
  ins.counter_high = static_cast<uint16_t>(counter >> 32);
}

// State shared by the recursion over one tree. It holds the opened list and the program by
// reference, so both must outlive the walk.
struct Walk {
  uint64_t rows, row_len;
  const std::vector<uint64_t>& opened;
  uint64_t strip_width;
  uint8_t matrix_id;
  bool routing;
  uint64_t padded_total;
  BlakeProgram& program;

  uint8_t slot_kind() const { return routing ? kMatrixRouting : matrix_id; }

  // Tells whether [a, b) overlaps an opened strip, where row o's strip is [row_len*o, row_len*o +
  // strip_width). The search skips strips ending at or before a, then checks that the next one
  // starts before b. With row_len 4096, strip_width 1024 and row 2 opened, the strip is [8192,
  // 9216), so the range [9216, 12288) is untouched.
  bool touched(uint64_t a, uint64_t b) const {
    auto it = std::partition_point(opened.begin(), opened.end(),
                                   [&](uint64_t o) { return row_len * o + strip_width <= a; });
    return it != opened.end() && row_len * (*it) < b;
  }

  // Emits the blocks of a single chunk in byte order. All of them carry the same counter, the
  // chunk's index in the tree, and the last one's output is the chunk's chaining value.
  Result<NodeRef> chunk_blocks(uint64_t a, uint64_t b, uint32_t root_flag) {
    if (b <= a) return Error("internal error: entered unreachable code");
    for (uint64_t p = a; p < b; p += kBlockLen) {
      BlakeInstruction ins;
      set_counter(ins, a / kChunkLen);
      const uint64_t len = std::min(kBlockLen, b - p);
      ins.block_len = static_cast<uint32_t>(len);
      ins.flags = kKeyedHash;
      // A chunk of one block gets both the start and the end flag. The root flag can only land on
      // the last block.
      if (p == a) ins.flags |= kChunkStart;
      if (p + len == b) ins.flags |= kChunkEnd | root_flag;
      // Only the first block starts from the key; the others continue from the preceding
      // instruction, so nothing may be inserted between the blocks of a chunk.
      ins.cv_key = (p == a);
      const uint64_t row = p / row_len, offset = p % row_len;
      // The source stores the position in the opened list, not the row number. With row_len 4096,
      // strip_width 1024 and rows {2, 5} opened, byte 8256 is row 2 at offset 64 and yields
      // position 0.
      const auto pos = offset < strip_width ? position_of(opened, row) : std::nullopt;
      if (pos && routing) {
        ins.source = RoutingRowSource{*pos};
      } else if (pos) {
        ins.source = BlakeMsg::contiguous(matrix_id, *pos, offset);
      } else {
        // The slot number is taken before the push, so it is the index of the entry added on the
        // next line.
        ins.source = ExternalMsgSource{program.external_msg_slots.size()};
        program.external_msg_slots.push_back({p, slot_kind()});
      }
      program.instructions.push_back(ins);
    }
    return NodeRef{false, program.instructions.size() - 1};
  }

  // Handles a range in one of three ways: a touched range longer than a chunk is split under a
  // parent, an untouched range of at least a chunk becomes one external chaining value, and what
  // remains is compiled block by block.
  Result<NodeRef> node(uint64_t a, uint64_t b) {
    // Only the range covering the whole padded input is the root, so compiling a part of it never
    // sets the flag.
    const uint32_t root_flag = (a == 0 && b == padded_total) ? kRoot : 0;
    const bool hit = touched(a, b);
    if (hit && b - a > kChunkLen) {
      // A range of 3072 bytes splits into 2048 and 1024.
      const uint64_t split = a + largest_pow2_below(b - a);
      LX_TRY_ASSIGN(NodeRef left, node(a, split));
      LX_TRY_ASSIGN(NodeRef right, node(split, b));
      BlakeInstruction ins;
      ins.source = ParentSource{left, right};
      ins.block_len = static_cast<uint32_t>(kBlockLen);
      ins.flags = kParent | kKeyedHash | root_flag;
      ins.cv_key = true;
      // The parent is appended after both subtrees, so its child indices are smaller than its own,
      // as evaluate_blake requires.
      program.instructions.push_back(ins);
      return NodeRef{false, program.instructions.size() - 1};
    }
    if (!hit && b - a >= kChunkLen) {
      program.aux_cv_slots.push_back({a, b, slot_kind()});
      return NodeRef{true, program.aux_cv_slots.size() - 1};
    }
    return chunk_blocks(a, b, root_flag);
  }
};

// Compiles one whole matrix; its root must be an instruction, which gets marked.
Result<uint64_t> compile_matrix(uint64_t rows, uint64_t row_len, const std::vector<uint64_t>& opened,
                                uint64_t strip_width, uint8_t matrix_id, bool routing,
                                BlakeProgram& program) {
  const uint64_t padded = round_up_to_chunk(rows * row_len);
  LX_TRY_ASSIGN(NodeRef root, recursive_compilation(0, padded, rows, row_len, opened, strip_width,
                                                    matrix_id, routing, program));
  // The root is an external chaining value when no opened strip touches the matrix; there is then
  // no instruction to mark, so compilation fails.
  if (root.is_external_cv) return Error("internal error: entered unreachable code");
  return root.index;
}

// cv is both input and output, so the caller passes a copy when it still needs the input.
void compress(std::array<uint32_t, 8>& cv, const api::proof::Block64& block, const BlakeInstruction& ins) {
  blake3_compress_in_place(cv.data(), block.data(), static_cast<uint8_t>(ins.block_len), ins.counter(),
                           static_cast<uint8_t>(ins.flags));
}

// Little-endian within each word: 0x04030201 becomes the bytes 1, 2, 3, 4. key_words_from_bytes is
// the inverse.
api::proof::Digest32 words_to_bytes(const std::array<uint32_t, 8>& words) {
  api::proof::Digest32 out{};
  for (size_t i = 0; i < 8; ++i)
    for (size_t b = 0; b < 4; ++b) out[4 * i + b] = static_cast<uint8_t>(words[i] >> (8 * b));
  return out;
}

std::vector<uint64_t> widen64(const std::vector<uint32_t>& v) { return {v.begin(), v.end()}; }

}  // namespace

BlakeMsg BlakeMsg::contiguous(uint8_t matrix_id, uint64_t row, uint64_t offset) {
  BlakeMsg msg;
  for (uint64_t i = 0; i < 8; ++i) msg.ids[i] = MatDwordId{row, offset + kDwordSize * i, matrix_id};
  return msg;
}

std::array<uint32_t, 8> key_words_from_bytes(const api::proof::Digest32& key) {
  std::array<uint32_t, 8> words{};
  for (size_t i = 0; i < 8; ++i)
    for (size_t b = 0; b < 4; ++b) words[i] |= static_cast<uint32_t>(key[4 * i + b]) << (8 * b);
  return words;
}

Result<NodeRef> recursive_compilation(uint64_t start, uint64_t end, uint64_t rows, uint64_t row_len,
                                      const std::vector<uint64_t>& opened, uint64_t strip_width,
                                      uint8_t matrix_id, bool routing, BlakeProgram& program) {
  // chunk_blocks divides by row_len.
  if (row_len == 0) return Error("internal error: entered unreachable code");
  // The walk's searches take the list as ascending; another order would compile opened
  // bytes as external messages without an error.
  for (size_t i = 1; i < opened.size(); ++i) {
    // Equal neighbours are rejected too, so duplicates cannot pass.
    if (opened[i] <= opened[i - 1])
      return Error("opened rows must be strictly ascending: row " + std::to_string(opened[i]) + " after row " +
                   std::to_string(opened[i - 1]));
  }
  // The padded total comes from rows and row_len, not from end; the root flag appears only if the
  // requested range matches it.
  Walk walk{rows,    row_len, opened, strip_width, matrix_id, routing, round_up_to_chunk(rows * row_len),
            program};
  return walk.node(start, end);
}

// Maps entry indices to the table rows that hold them. Sorting and removing duplicates gives the
// strictly ascending list that recursive_compilation demands, and the sum is widened to 64 bits so
// it cannot wrap.
std::vector<uint32_t> routing_blake_hotspot_rows(uint32_t start, const std::vector<uint32_t>& inner) {
  std::vector<uint32_t> rows;
  rows.reserve(inner.size());
  for (uint32_t idx : inner)
    rows.push_back(static_cast<uint32_t>((static_cast<uint64_t>(start) + idx) / kRoutingEntriesPerRow));
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

Result<BlakeProgram> BlakeProgram::compile(const ProgramShape& shape) {
  BlakeProgram program;
  LX_TRY_ASSIGN(uint64_t a_root, compile_matrix(shape.m, shape.k, shape.a_rows, shape.dot_product_length,
                                                kMatrixA, false, program));
  program.instructions[a_root].is_hash_a = true;
  LX_TRY_ASSIGN(uint64_t b_root, compile_matrix(shape.experts * shape.n, shape.k, shape.b_cols,
                                                shape.dot_product_length, kMatrixBt, false, program));
  program.instructions[b_root].is_hash_b = true;
  if (shape.padded_routing_entries) {
    const uint64_t entries = *shape.padded_routing_entries;
    const std::vector<uint64_t> opened(shape.routing_rows.begin(), shape.routing_rows.end());
    // 256 entries fill one chunk, so 300 entries need two. The result must equal the total that
    // recursive_compilation derives from the row count, or the root flag is not set.
    const uint64_t padded = (entries + 255) / 256 * kChunkLen;
    LX_TRY_ASSIGN(NodeRef root, recursive_compilation(0, padded, entries / kRoutingEntriesPerRow,
                                                      kRoutingRowBytes, opened, kRoutingRowBytes,
                                                      kMatrixRouting, true, program));
    if (root.is_external_cv) return Error("internal error: entered unreachable code");
    program.instructions[root.index].is_hash_routing = true;
    program.num_routing_strips = opened.size();
  }
  program.h = shape.h;
  program.w = shape.w;
  program.dot_product_length = shape.dot_product_length;
  // Counted after the last walk, because every tree may add slots.
  program.num_external_msgs = program.external_msg_slots.size();
  program.num_external_cvs = program.aux_cv_slots.size();
  return program;
}

Result<std::pair<api::proof::Digest32, api::proof::Digest32>> BlakeProgram::evaluate_blake(
    const std::array<uint32_t, 8>& key_words, const api::proof::PrivateProofParams& priv,
    const std::optional<api::proof::Digest32>& expected_routing) const {
  if (priv.s_a.size() != h)
    return Error("ensure_eq failed: left = " + std::to_string(priv.s_a.size()) +
                 ", right = " + std::to_string(h));
  if (priv.s_b.size() != w)
    return Error("ensure_eq failed: left = " + std::to_string(priv.s_b.size()) +
                 ", right = " + std::to_string(w));

  std::vector<std::array<uint32_t, 8>> outputs;
  outputs.reserve(instructions.size());
  std::optional<size_t> hash_a, hash_b, hash_routing;
  // Writes one child's 32 bytes. While instruction `self` runs, outputs holds exactly `self`
  // entries, so the index check also keeps the lookup in bounds.
  auto child = [&](const ChildRef& ref, size_t self, uint8_t* out) -> platform::Status {
    if (ref.is_external_cv) {
      if (ref.index >= priv.external_cvs.size()) return Error("external chaining value slot out of range");
      std::copy(priv.external_cvs[ref.index].begin(), priv.external_cvs[ref.index].end(), out);
    } else {
      if (ref.index >= self) return Error("parent refers to a later instruction");
      const api::proof::Digest32 d = words_to_bytes(outputs[ref.index]);
      std::copy(d.begin(), d.end(), out);
    }
    return platform::ok_status();
  };

  for (size_t i = 0; i < instructions.size(); ++i) {
    const BlakeInstruction& ins = instructions[i];
    std::array<uint32_t, 8> cv = key_words;
    if (!ins.cv_key) {
      if (i == 0) return Error("first instruction has no chaining value to continue");
      cv = outputs[i - 1];
    }
    api::proof::Block64 block{};
    if (const auto* msg = std::get_if<BlakeMsg>(&ins.source)) {
      LX_TRY_ASSIGN(block, pearl_preprocess::read_blake_msg_from_matrix(priv.s_a, priv.s_b, *msg));
    } else if (const auto* r = std::get_if<RoutingRowSource>(&ins.source)) {
      if (r->row >= priv.s_routing.size() || priv.s_routing[r->row].size() < kRoutingRowBytes)
        return Error("routing strip " + std::to_string(r->row) + " missing or short");
      std::copy_n(priv.s_routing[r->row].begin(), kRoutingRowBytes, block.begin());
    } else if (const auto* e = std::get_if<ExternalMsgSource>(&ins.source)) {
      if (e->slot >= priv.external_msgs.size()) return Error("external message slot out of range");
      block = priv.external_msgs[e->slot];
    } else {
      const auto& parent = std::get<ParentSource>(ins.source);
      LX_TRY_STATUS(child(parent.left, i, block.data()));
      LX_TRY_STATUS(child(parent.right, i, block.data() + 32));
    }
    compress(cv, block, ins);
    // One output is stored per instruction, which keeps output and instruction indices equal for
    // chaining and parent lookups.
    outputs.push_back(cv);
    if (ins.is_hash_a) hash_a = i;
    if (ins.is_hash_b) hash_b = i;
    if (ins.is_hash_routing) hash_routing = i;
  }

  if (!hash_a || !hash_b) return Error("Condition failed: `hash_a.is_some() && hash_b.is_some()`");
  // The routing digest is not part of the returned pair; it is compared here when the caller
  // supplies an expected value.
  if (expected_routing) {
    if (!hash_routing)
      return Error("Blake program has no is_hash_routing output but hash_routing was expected");
    const api::proof::Digest32 got = words_to_bytes(outputs[*hash_routing]);
    if (got != *expected_routing)
      return Error("ensure_eq failed: hash_routing mismatch between Blake evaluation and public "
                   "commitment || left = " + platform::byte_list_text(got) + ", right = " + platform::byte_list_text(*expected_routing));
  }
  return std::make_pair(words_to_bytes(outputs[*hash_a]), words_to_bytes(outputs[*hash_b]));
}

platform::Result<BlakeProgram> BlakeProgram::create(const api::proof::PublicProofParams& params) {
  ProgramShape shape;
  shape.m = params.m;
  shape.n = params.n;
  shape.k = params.mining_config.k;
  shape.dot_product_length = params.dot_product_length();
  // Without experts the count is 1, so the second matrix has n rows; otherwise it has e times n.
  shape.experts = params.mining_config.moe ? params.mining_config.moe->e : 1;
  shape.a_rows = widen64(params.a_rows_indices());
  shape.b_cols = widen64(params.b_cols_indices());
  shape.h = params.h();
  shape.w = params.w();
  if (params.moe) {
    if (!params.mining_config.moe) return platform::Error("MoE params present");
    shape.padded_routing_entries = params.padded_routing_entries();
    shape.routing_rows = routing_blake_hotspot_rows(params.moe->expert_start_offset(), params.a_inner_indices());
  }
  return compile(shape);
}

}  // namespace zk_pow::circuit::chip::blake3
