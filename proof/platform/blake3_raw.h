// The raw BLAKE3 compressions under the proof library's platform namespace; the
// interface itself is the neutral blake3_raw target, which the host uses too.
#pragma once

#include "blake3_raw/blake3_raw.h"

namespace platform {
namespace blake3_raw = ::blake3_raw;
}  // namespace platform
