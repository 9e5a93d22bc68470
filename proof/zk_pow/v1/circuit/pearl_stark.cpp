/*
 * Builds the STARK from public parameters and turns a share's private strips into a trace.
 * new_with_params must come first, since generate_trace reads the configuration it stores; strip
 * shapes are then asserted before the strips are moved into the generator.
 */
#include "proof/zk_pow/v1/circuit/pearl_stark.h"

#include <string>
#include <utility>

#include "proof/platform/fatal.h"

// The empty first argument yields the definitions that the header declares by passing extern.
LX_STARK_AIR_INSTANCES(, zk_pow::v1::circuit::pearl_stark::PearlStark);

namespace zk_pow::v1::circuit::pearl_stark {

namespace {

// The trace generator's preconditions, as stops with both sides shown.
void assert_private_shapes(const api::proof::CompiledPublicParams& compiled,
                           const api::proof::PrivateProofParams& priv) {
  // Rounds k down to a multiple of rank: k = 100 with rank = 16 gives 100 - 4 = 96.
  const uint64_t len = compiled.k - platform::checked_rem<uint64_t>(compiled.k, compiled.rank);
  platform::assert_equal(priv.s_a.size(), compiled.h, "s_a must have h strips");
  platform::assert_equal(priv.s_b.size(), compiled.w, "s_b must have w strips");
  for (const auto* strips : {&priv.s_a, &priv.s_b}) {
    for (const auto& strip : *strips) {
      const std::string message =
          "strips has length=" + std::to_string(strip.size()) + " but should be " + std::to_string(len);
      platform::assert_equal(strip.size(), len, message.c_str());
    }
  }
}

}  // namespace

platform::Result<PearlStark> PearlStark::new_with_params(const api::proof::PublicProofParams& params) {
  LX_TRY_ASSIGN(PearlStarkConfig config, PearlStarkConfig::create(params));
  PearlStark stark;
  // Copies of the stark share this one immutable configuration.
  stark.config = std::make_shared<const PearlStarkConfig>(std::move(config));
  return stark;
}

platform::Result<pearl_trace::PearlTrace> PearlStark::generate_trace(const api::proof::PublicProofParams& pub,
                                                                     api::proof::PrivateProofParams priv,
                                                                     snark::util::TimingTree& timing,
                                                                     const pearl_trace::RandomSource& random) const {
  // A default-constructed stark has no configuration, and the next lines dereference it.
  if (config == nullptr) platform::fatal("generate_trace needs a PearlStark with its configuration");
  assert_private_shapes(config->compiled, priv);
  // The generator takes a span, so this local owns the freshly built lookups during the call.
  const std::vector<stark::lookup::Lookup> all = lookups();
  return pearl_trace::generate_trace(acc_seed, *config, all, pub, std::move(priv), timing, random);
}

stark::StarkConfig stark_config(uint64_t rate_bits, uint64_t pow_bits) {
  return zk_pow::circuit::pearl_stark::stark_config_with(rate_bits, pow_bits, PearlStark::preprocessed_indices());
}

}  // namespace zk_pow::v1::circuit::pearl_stark
