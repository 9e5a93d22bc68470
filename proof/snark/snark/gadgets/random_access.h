// random_access and random_access_extension: a target constrained to be the item at an
// index of a list of targets, placed in the next free copy of an open random-access row
// of the list's padded length. Gadgets mutate the builder: one thread at a time.
#pragma once

#include <vector>

#include "proof/snark/snark/iop/ext_target.h"
#include "proof/snark/snark/iop/target.h"

namespace snark::plonk {
class CircuitBuilder;
}  // namespace snark::plonk

namespace snark::gadgets {

// list[index]. A list whose length is not a power of two is padded with its last item; a
// list of one item is returned as it is, with no row and no constraint on the index. An
// empty list stops with "Not a power of two: 0"; a configuration that cannot hold one copy
// of the padded length stops with a message naming both.
iop::Target random_access(plonk::CircuitBuilder& builder, iop::Target index, std::vector<iop::Target> list);
// The same for extension items: one random access per component, each on its own copy.
iop::ExtensionTarget random_access_extension(plonk::CircuitBuilder& builder, iop::Target index,
                                             std::vector<iop::ExtensionTarget> list);

}  // namespace snark::gadgets
