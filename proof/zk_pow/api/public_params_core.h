// The 164-byte core of the public parameters' wire form, which every version of the
// record shares: the 52 configuration bytes, the three digests, the sizes and the
// tile origin, with the origin tests every reader runs. A record type passed in has
// the fields mining_config (with to_bytes), hash_a, hash_b, hash_jackpot, m, n,
// t_rows and t_cols (the compiled form's shared fields are filled by
// fill_compiled_common, zk_pow/circuit/compiled_public_params.h). Pure functions;
// thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>

#include "proof/platform/encoding.h"
#include "proof/platform/error.h"
#include "proof/zk_pow/api/mining_configuration.h"

namespace zk_pow::api::proof {

inline constexpr size_t kCoreWireBytes = 164;

// The 164 core bytes: the configuration's 52, the digests, m, n, t_rows, t_cols.
template <class Record>
void put_core_wire(platform::encoding::Writer& w, const Record& p) {
  const auto config = p.mining_config.to_bytes();
  w.put_bytes(config.data(), config.size());
  w.put_bytes(p.hash_a.data(), p.hash_a.size());
  w.put_bytes(p.hash_b.data(), p.hash_b.size());
  w.put_bytes(p.hash_jackpot.data(), p.hash_jackpot.size());
  w.put<uint32_t>(p.m);
  w.put<uint32_t>(p.n);
  w.put<uint32_t>(p.t_rows);
  w.put<uint32_t>(p.t_cols);
}

// Bytes 52..163 of a core form into the record; the configuration is the version's
// own to read. The caller has checked that all 164 bytes are there.
template <class Record>
void read_core_wire_fields(const uint8_t* core, Record& p) {
  platform::encoding::Reader r(core + MiningConfiguration::kBytes, kCoreWireBytes - MiningConfiguration::kBytes);
  // The caller guarantees the bytes, so none of these reads can run short.
  (void)r.get_bytes(p.hash_a.data(), p.hash_a.size());
  (void)r.get_bytes(p.hash_b.data(), p.hash_b.size());
  (void)r.get_bytes(p.hash_jackpot.data(), p.hash_jackpot.size());
  p.m = r.get<uint32_t>().value();
  p.n = r.get<uint32_t>().value();
  p.t_rows = r.get<uint32_t>().value();
  p.t_cols = r.get<uint32_t>().value();
}

// "t_rows must be a valid offset for rows_pattern", then the same for the columns.
platform::Status check_tile_origin(const PeriodicPattern& rows, uint32_t t_rows, const PeriodicPattern& cols,
                                   uint32_t t_cols);

}  // namespace zk_pow::api::proof
