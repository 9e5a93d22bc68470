// Reads of the opened strips by the BLAKE3 commitment program: dwords and 64-byte
// message blocks named by row position and offset. Every read is bounds-checked,
// since strips come from proof bytes. Pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <vector>

#include "proof/platform/error.h"
#include "proof/zk_pow/api/private_params.h"
#include "proof/zk_pow/circuit/chip/blake3/program.h"

namespace zk_pow::circuit::pearl_preprocess {

// The 8 bytes at the id's offset of its row, as a little-endian u64: from s_a for
// matrix id 0, from s_b for any other id.
platform::Result<uint64_t> read_dword_from_matrix(const std::vector<api::proof::ByteRow>& s_a,
                                                  const std::vector<api::proof::ByteRow>& s_b,
                                                  const chip::blake3::MatDwordId& id);

platform::Result<api::proof::Block64> read_blake_msg_from_matrix(const std::vector<api::proof::ByteRow>& s_a,
                                                          const std::vector<api::proof::ByteRow>& s_b,
                                                          const chip::blake3::BlakeMsg& msg);

}  // namespace zk_pow::circuit::pearl_preprocess
