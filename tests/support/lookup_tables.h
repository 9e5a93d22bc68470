// A lookup table held the way gates and circuit data hold one, from a literal list of
// entries, for tests that build tables by hand.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "proof/snark/snark/gates/lookup_table_data.h"

namespace lx_test {

inline snark::gates::LookupTable table_of(std::vector<snark::gates::LookupEntry> entries) {
  return std::make_shared<const std::vector<snark::gates::LookupEntry>>(std::move(entries));
}

}  // namespace lx_test
