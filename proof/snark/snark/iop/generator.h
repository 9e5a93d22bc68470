// The witness generator interfaces: WitnessGenerator (what witness generation runs), its
// owned handle WitnessGeneratorRef, SimpleGenerator (the static interface of generators
// that run once when all their inputs are known) with its adapter, and the generators of
// the generation machinery itself (constant, copy and random values). Generators are
// immutable while generation runs: run() only reads the witness and pushes into its own
// buffer, so one generator may run on any thread.
#pragma once

#include <concepts>
#include <memory>
#include <string>
#include <utility>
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

// The text of a simple generator's adapter: the record form "SimpleGeneratorAdapter" with
// the field marker and the inner generator's debug form.
std::string adapter_debug_text(const std::string& inner_debug_text);

// Turns a SimpleGenerator into a WitnessGenerator: it runs the inner generator once, when
// every dependency has a value.
template <SimpleGenerator G>
class SimpleGeneratorAdapter final : public WitnessGenerator {
 public:
  explicit SimpleGeneratorAdapter(G inner) : inner_(std::move(inner)) {}

  std::string debug_text() const override { return adapter_debug_text(inner_.debug_text()); }
  std::string id() const override { return inner_.id(); }
  std::vector<Target> watch_list() const override { return inner_.dependencies(); }
  // False at the first dependency without a value, and when run_once fails (its error is
  // dropped: the generator stays pending).
  bool run(const PartitionWitness& witness, GeneratedValues& out) const override {
    for (const Target& t : inner_.dependencies()) {
      if (!witness.contains(t)) return false;
    }
    return inner_.run_once(witness, out).ok();
  }
  platform::Status serialize(util::serialization::Write& dst, const plonk::CommonCircuitData& common) const override {
    return inner_.serialize(dst, common);
  }

  const G& inner() const { return inner_; }

 private:
  G inner_;
};

// Writes one constant of a ConstantGate row to its wire: wire (row, wire_index) =
// constant. The builder records one per constant slot; the build assigns the constant.
struct ConstantGenerator {
  uint64_t row = 0;
  uint64_t constant_index = 0;
  uint64_t wire_index = 0;
  snark_field::GoldilocksField constant = snark_field::GoldilocksField::ZERO;

  std::string id() const { return "ConstantGenerator"; }
  std::string debug_text() const;
  std::vector<Target> dependencies() const { return {}; }
  platform::Status run_once(const PartitionWitness& witness, GeneratedValues& out) const;
  // row, constant_index, wire_index as u64, then the constant's canonical word.
  platform::Status serialize(util::serialization::Write& dst, const plonk::CommonCircuitData& common) const;
};

// dst := the value of src.
struct CopyGenerator {
  Target src;
  Target dst;

  std::string id() const { return "CopyGenerator"; }
  std::string debug_text() const;
  std::vector<Target> dependencies() const { return {src}; }
  platform::Status run_once(const PartitionWitness& witness, GeneratedValues& out) const;
  // src, then dst, in the target encoding.
  platform::Status serialize(util::serialization::Write& dst_bytes, const plonk::CommonCircuitData& common) const;
};

// target := a random field element (blinding and filler values).
struct RandomValueGenerator {
  Target target;

  std::string id() const { return "RandomValueGenerator"; }
  std::string debug_text() const;
  std::vector<Target> dependencies() const { return {}; }
  platform::Status run_once(const PartitionWitness& witness, GeneratedValues& out) const;
  platform::Status serialize(util::serialization::Write& dst, const plonk::CommonCircuitData& common) const;
};

static_assert(SimpleGenerator<ConstantGenerator>);
static_assert(SimpleGenerator<CopyGenerator>);
static_assert(SimpleGenerator<RandomValueGenerator>);

// Where RandomValueGenerator draws its values. The default (null) is the field's per-thread
// cache of operating-system random elements; tests install a function of the target so
// that witnesses compare cell for cell. The pointer is atomic; the function itself must be
// safe to call from any thread.
using RandomValueSource = snark_field::GoldilocksField (*)(Target target);
void set_random_value_source(RandomValueSource source);
RandomValueSource random_value_source();

}  // namespace snark::iop
