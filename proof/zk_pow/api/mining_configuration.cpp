// Byte form of the mining configuration.
#include "proof/zk_pow/api/mining_configuration.h"

#include <algorithm>

#include "proof/zk_pow/api/proof_utils.h"

namespace zk_pow::api::proof {

// Decodes the part of the record that all readers share; the caller still has to judge the bytes
// from 20 on. The first error ends the read, so the order of the checks decides which message a
// record with several faults gets.
platform::Result<ConfigurationHead> read_configuration_head(const uint8_t* data, size_t len) {
  using platform::Error;
  if (len != MiningConfiguration::kBytes) return proof_utils::length_mismatch(MiningConfiguration::kBytes, len);
  platform::encoding::Reader r(data, len);
  ConfigurationHead head;
  // The length was checked above, so none of these reads can run short.
  head.k = r.get<uint32_t>().value();
  head.rank = r.get<uint16_t>().value();
  const uint16_t mma_type = r.get<uint16_t>().value();
  if (mma_type != static_cast<uint16_t>(MMAType::kDefault)) {
    return Error("Invalid MMAType: " + std::to_string(mma_type));
  }
  // The patterns are read at fixed offsets, not through the Reader: k, rank and the type fill
  // bytes 0 to 7, the rows 8 to 13 and the columns 14 to 19.
  LX_TRY_ASSIGN(head.rows_pattern,
                PeriodicPattern::from_bytes(data + ConfigurationHead::kRowsOffset, PeriodicPattern::kBytes));
  LX_TRY_ASSIGN(head.cols_pattern,
                PeriodicPattern::from_bytes(data + ConfigurationHead::kColsOffset, PeriodicPattern::kBytes));
  return head;
}

void write_configuration_head(platform::encoding::Writer& w, uint32_t k, uint16_t rank, const PeriodicPattern& rows,
                              const PeriodicPattern& cols) {
  w.put<uint32_t>(k);
  w.put<uint16_t>(rank);
  w.put<uint16_t>(static_cast<uint16_t>(MMAType::kDefault));
  const auto row_bytes = rows.to_bytes();
  const auto col_bytes = cols.to_bytes();
  w.put_bytes(row_bytes.data(), row_bytes.size());
  w.put_bytes(col_bytes.data(), col_bytes.size());
}

uint32_t dot_product_length(uint32_t k, uint32_t rank) {
  if (rank == 0) return 0;
  // For k = 100 and rank = 16 the remainder is 4, so the length is 96; a k below the rank gives 0.
  return k - k % rank;
}

std::array<uint8_t, MiningConfiguration::kBytes> MiningConfiguration::to_bytes() const {
  platform::encoding::Writer w;
  write_configuration_head(w, k, rank, rows_pattern, cols_pattern);
  w.put<uint16_t>(moe ? moe->e : 0);
  w.put<uint16_t>(moe ? moe->top_k : 0);
  // The writer has produced 20 head bytes and 4 for e and top_k, so the copy ends at offset 24.
  std::array<uint8_t, kBytes> out{};  // the reserved trailer stays zero
  std::copy(w.bytes().begin(), w.bytes().end(), out.begin());
  return out;
}

platform::Result<MiningConfiguration> MiningConfiguration::from_bytes(const uint8_t* data, size_t len) {
  using platform::Error;
  LX_TRY_ASSIGN(ConfigurationHead head, read_configuration_head(data, len));
  MiningConfiguration c;
  c.k = head.k;
  c.rank = head.rank;
  c.rows_pattern = head.rows_pattern;
  c.cols_pattern = head.cols_pattern;
  if (!std::all_of(data + kReservedOffset, data + kBytes, [](uint8_t b) { return b == 0; })) {
    return Error("Reserved trailer bytes must be zero");
  }
  // The window is 4 bytes wide, exactly two 16-bit fields, so neither value() below can meet a
  // short read.
  platform::encoding::Reader moe_fields(data + kMoeOffset, kReservedOffset - kMoeOffset);
  const uint16_t e = moe_fields.get<uint16_t>().value();
  const uint16_t top_k = moe_fields.get<uint16_t>().value();
  // Without experts moe stays empty and would be written as 0, 0, so a stray top_k would be lost
  // on the way back.
  if (e == 0 && top_k != 0) return Error("top_k must be 0 when e == 0 (non-MoE)");
  if (e != 0) c.moe = MoeConfig{e, top_k};
  // Guards the rule that a configuration has one byte form: if reader and writer ever disagree on
  // a field, the input is refused. len equals kBytes here, so the comparison stays inside the
  // written array.
  if (!std::equal(data, data + len, c.to_bytes().begin())) {
    return proof_utils::round_trip_mismatch("MiningConfiguration");
  }
  return c;
}

}  // namespace zk_pow::api::proof
