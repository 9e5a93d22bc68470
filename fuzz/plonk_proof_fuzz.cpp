// libFuzzer target: any bytes through CompactProofWithPublicInputs::from_bytes and, when
// they read, verify must end in a value or an error: never a crash, a leak, undefined
// behaviour or an escaped stop (FatalError).
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/plonk_fuzz_input.h"
#include "proof/snark/snark/plonk/proof.h"
#include "proof/snark/snark/plonk/verifier.h"

using Compact = snark::plonk::CompactProofWithPublicInputs<snark::plonk::Blake3GoldilocksConfig>;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t control = data[0];
  const lx_fuzz::PlonkFixture& fixture = lx_fuzz::plonk_fixture(control);
  std::vector<snark_field::GoldilocksField> public_inputs;
  if (control & lx_fuzz::kExtraPublicInput) public_inputs.push_back(snark_field::GoldilocksField{1});
  auto proof = Compact::from_bytes(std::span<const uint8_t>(data + 1, size - 1), std::move(public_inputs),
                                   fixture.data.common);
  if (!proof.ok()) return 0;
  (void)std::move(*proof).verify(fixture.data.verifier_part, fixture.data.common, fixture.constants_sigmas_polys());
  return 0;
}
