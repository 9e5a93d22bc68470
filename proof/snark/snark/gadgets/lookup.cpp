#include "proof/snark/snark/gadgets/lookup.h"

#include "proof/platform/fatal.h"
#include "proof/snark/snark/plonk/circuit_builder.h"

namespace snark::gadgets {

void add_all_lookups(plonk::CircuitBuilder& builder) {
  if (!builder.luts().empty()) platform::fatal("lookup tables need the lookup gates, which this layer does not have yet");
}

}  // namespace snark::gadgets
