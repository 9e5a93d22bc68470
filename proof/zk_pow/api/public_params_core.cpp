/*
 * Tests a tile's row origin and then its column origin against their patterns, reporting the first
 * that is invalid; bounds against m and n are left to the caller.
 */
#include "proof/zk_pow/api/public_params_core.h"

namespace zk_pow::api::proof {

platform::Status check_tile_origin(const PeriodicPattern& rows, uint32_t t_rows, const PeriodicPattern& cols,
                                   uint32_t t_cols) {
  if (!rows.offset_is_valid(t_rows)) return platform::Error("t_rows must be a valid offset for rows_pattern");
  if (!cols.offset_is_valid(t_cols)) return platform::Error("t_cols must be a valid offset for cols_pattern");
  return platform::ok_status();
}

}  // namespace zk_pow::api::proof
