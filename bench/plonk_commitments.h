// The reference the PLONK benchmarks measure a proof against: its three commitments (the
// wires, the Z's with the partial products, the quotient chunks with the random
// polynomial under zero knowledge) each made alone on random data of the shape the
// circuit's common data gives, best of `repeats`.
#pragma once

#include <cstddef>
#include <vector>

#include "bench/bench_report.h"
#include "proof/platform/par.h"
#include "proof/snark/field/goldilocks_field.h"
#include "proof/snark/field/polynomial.h"
#include "proof/snark/snark/fri/oracle.h"
#include "proof/snark/snark/plonk/circuit_data.h"
#include "proof/snark/snark/util/timing.h"

namespace bench_report {

template <class Config>
double plonk_commitments_alone_seconds(const snark::plonk::CommonCircuitData& common, int repeats) {
  using F = snark_field::GoldilocksField;
  using Batch = snark::fri::oracle::PolynomialBatch<Config>;
  const size_t n = common.degree();
  const uint64_t rate = common.config.fri_config.rate_bits, cap = common.config.fri_config.cap_height;
  const bool blinding = common.config.zero_knowledge;
  const size_t zs = common.config.num_challenges * (1 + common.num_partial_products);
  const size_t quotient = common.num_quotient_polys() + (blinding ? 1 : 0);
  const auto random_values = [n](size_t count) {
    std::vector<snark_field::PolynomialValues<F>> out;
    for (size_t i = 0; i < count; ++i) out.emplace_back(F::rand_vec(n));
    return out;
  };
  snark::util::TimingTree timing;
  double total = 0;
  for (const size_t count : {static_cast<size_t>(common.config.num_wires), zs}) {
    total += best_seconds(repeats, [&] {
      platform::par::release_in_background(Batch::from_values(random_values(count), rate, blinding, cap, timing, nullptr));
    });
    platform::par::wait_for_background_releases();
  }
  total += best_seconds(repeats, [&] {
    std::vector<snark_field::PolynomialCoeffs<F>> chunks;
    for (size_t i = 0; i < quotient; ++i) chunks.emplace_back(F::rand_vec(n));
    platform::par::release_in_background(Batch::from_coeffs(std::move(chunks), rate, blinding, cap, timing, nullptr));
  });
  platform::par::wait_for_background_releases();
  return total;
}

}  // namespace bench_report
