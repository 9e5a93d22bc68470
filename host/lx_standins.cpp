// Stand-ins for interfaces not built yet; see lx_standins.h. One block per
// function so each owner can delete theirs on its own. None is left.
#include "host/lx_standins.h"
