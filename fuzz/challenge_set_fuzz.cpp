// libFuzzer target: the byte reader of a challenge set of targets must never crash, and
// must refuse a count the remaining bytes cannot hold before it reserves anything (the
// run's -malloc_limit_mb catches a reservation from the count). A set that is read writes
// back exactly the bytes it consumed.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "proof/snark/snark/util/serialization.h"
#include "proof/snark/stark/lookup_circuit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  snark::util::serialization::Buffer in(bytes);
  auto set = stark::lookup::from_buffer(in);
  if (!set.ok()) return 0;
  snark::util::serialization::Write out;
  stark::lookup::to_buffer(set.value(), out);
  const std::span<const uint8_t> consumed = bytes.first(in.pos());
  if (!std::equal(out.bytes().begin(), out.bytes().end(), consumed.begin(), consumed.end())) std::abort();
  return 0;
}
