// The witness generator interfaces: WitnessGenerator (what witness generation runs),
// its owned handle WitnessGeneratorRef, and SimpleGenerator, the static interface of
// generators that run once when all their inputs are known. Generators are immutable
// while generation runs: run() only reads the witness and pushes into its own buffer,
// so one generator may run on any thread.
#pragma once

#include <concepts>
#include <memory>
#include <string>
#include <vector>

#include "proof/platform/error.h"
#include "proof/snark/snark/iop/target.h"
#include "proof/snark/snark/iop/witness.h"
#include "proof/snark/snark/util/serialization.h"

namespace snark::plonk {
struct CommonCircuitData;
}  // namespace snark::plonk

namespace snark::iop {

class WitnessGenerator {
 public:
  virtual ~WitnessGenerator() = default;

  // 1. The generator's debug form.
  virtual std::string debug_text() const = 0;
  // 2. The text naming the generator type.
  virtual std::string id() const = 0;
  // 3. The targets whose setting may let the generator make progress.
  virtual std::vector<Target> watch_list() const = 0;
  // 4. Pushes what it can compute into `out`; true when finished (never to run again),
  // false when it must be retried later.
  virtual bool run(const PartitionWitness& witness, GeneratedValues& out) const = 0;
  // 5. Writes the generator's fields; IoError on failure.
  virtual platform::Status serialize(util::serialization::Write& dst,
                                     const plonk::CommonCircuitData& common) const = 0;
};

// Owns its generator: destroying the handle destroys the generator.
using WitnessGeneratorRef = std::unique_ptr<WitnessGenerator>;

// A generator that runs once, when every dependency has a value.
template <class G>
concept SimpleGenerator = std::move_constructible<G> &&
    requires(const G g, const PartitionWitness& witness, GeneratedValues& out, util::serialization::Write& dst,
             const plonk::CommonCircuitData& common) {
  { g.id() } -> std::convertible_to<std::string>;
  { g.debug_text() } -> std::convertible_to<std::string>;
  { g.dependencies() } -> std::convertible_to<std::vector<Target>>;
  { g.run_once(witness, out) } -> std::same_as<platform::Status>;
  { g.serialize(dst, common) } -> std::same_as<platform::Status>;
};

// The generator that writes one constant of a ConstantGate row to its wire: wire (row,
// wire_index) = constant. The builder records one per constant slot; the build assigns the
// constant.
struct ConstantGenerator {
  uint64_t row = 0;
  uint64_t constant_index = 0;
  uint64_t wire_index = 0;
  snark_field::GoldilocksField constant = snark_field::GoldilocksField::ZERO;
};

// Turns a SimpleGenerator into a WitnessGenerator (defined with the generation drivers).
template <SimpleGenerator G>
class SimpleGeneratorAdapter;

}  // namespace snark::iop
