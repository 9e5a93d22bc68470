// A lookup table: an ordered list of (16-bit input, 16-bit output) pairs behind a shared,
// immutable handle, kept by the builder and the common circuit data. Safe to share.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace snark::gates {

using LookupEntry = std::pair<uint16_t, uint16_t>;
using LookupTable = std::shared_ptr<const std::vector<LookupEntry>>;

}  // namespace snark::gates
