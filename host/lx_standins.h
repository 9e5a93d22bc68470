// Temporary stand-ins for interfaces whose modules are not built yet. Each prints
// "<what>: not built yet" on standard error and fails; none reports success.
// Owners: when you land the real function, delete its declaration here and its
// block in lx_standins.cpp, and include your header where it is called.
// Thread-safety: the stand-ins keep no state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/lx_share_queue.h"  // LxShareWitness

