/*
 * Checks a gate that evaluates, at an extension point, the polynomial through values given on a
 * coset shift·<ω>. The shift is first divided out of the point, then the sum is built chunk by
 * chunk, with the running evaluation and product kept in intermediate wires to bound the
 * constraint degree. generate_row fills a row through the gate's generator; the tests compare its
 * value with a direct Lagrange sum, change single wires, and read back serialized forms. The
 * partial_interpolate functions, which do the stepping, are checked natively and as a circuit.
 */
#include "proof/snark/snark/gates/coset_interpolation.h"

#include <gtest/gtest.h>

#include <random>
#include <tuple>
#include <vector>

#include "proof/snark/field/interpolation.h"
#include "proof/snark/field/types.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "tests/support/circuit_check.h"
#include "tests/support/circuit_config.h"
#include "tests/support/fatal.h"
#include "tests/support/gate_rows.h"

namespace {

using snark::gates::CosetInterpolationGate;
using snark::gates::F;
using snark::gates::FE;
using snark::util::IndexRange;

TEST(CosetInterpolationGate, ShapesSpreadThePointsOverTheFewestChunks) {
  struct Case {
    uint64_t subgroup_bits, max_degree, degree, intermediates, wires, constraints;
    std::vector<IndexRange> chunks;
  };
  // The first chunk takes `degree` points and later ones degree − 1, as they also multiply in a
  // stored product. For 16 points a maximum of 8 covers 8 + 7 = 15 with two chunks, so three are
  // needed, and the smallest degree that manages with three is 6: 6 + 5 + 5. Wires are the shift,
  // two per value, two each for point, result and shifted point, and four per intermediate: 1 + 32
  // + 6 + 2·4 = 47. Constraints are 4 + 2·4 = 12.
  const Case cases[] = {
      {1, 2, 2, 0, 11, 4, {{0, 2}}},
      {2, 2, 2, 2, 23, 12, {{0, 2}, {2, 3}, {3, 4}}},
      {3, 8, 8, 0, 23, 4, {{0, 8}}},
      {4, 8, 6, 2, 47, 12, {{0, 6}, {6, 11}, {11, 16}}},
      {4, 6, 6, 2, 47, 12, {{0, 6}, {6, 11}, {11, 16}}},
  };
  for (const Case& c : cases) {
    const CosetInterpolationGate gate = CosetInterpolationGate::with_max_degree(c.subgroup_bits, c.max_degree);
    EXPECT_EQ(gate.degree(), c.degree) << c.subgroup_bits << "/" << c.max_degree;
    EXPECT_EQ(gate.num_intermediates(), c.intermediates);
    EXPECT_EQ(gate.num_wires(), c.wires);
    EXPECT_EQ(gate.end(), c.wires);
    EXPECT_EQ(gate.num_constraints(), c.constraints);
    EXPECT_EQ(gate.num_constants(), 0u);
    for (uint64_t k = 0; k < c.chunks.size(); ++k) EXPECT_EQ(gate.chunk(k), c.chunks[k]) << k;
  }
  EXPECT_FATAL(CosetInterpolationGate::with_max_degree(3, 1), "need at least quadratic constraints");
  // p − 1 = 2^32·(2^32 − 1), so the largest subgroup of power-of-two order has 2^32 points.
  EXPECT_FATAL(CosetInterpolationGate::with_max_degree(33, 8), "assertion failed: n_log <= Self::TWO_ADICITY");
  EXPECT_FATAL(CosetInterpolationGate::with_max_degree(0, 8), "assertion failed: subgroup_bits >= 1");
}

TEST(CosetInterpolationGate, IdListsTheWeightsOfTheSubgroup) {
  // Points 1 and −1: weights 1/2 and −1/2.
  const CosetInterpolationGate gate = CosetInterpolationGate::with_max_degree(1, 2);
  const F half = F{2}.inverse();
  // The id prints canonical integers, so −1/2 appears as p minus the inverse of 2.
  EXPECT_EQ(gate.id(), "CosetInterpolationGate { subgroup_bits: 1, degree: 2, barycentric_weights: [" +
                           std::to_string(half.to_canonical_u64()) + ", " + std::to_string((-half).to_canonical_u64()) +
                           "], _phantom: PhantomData<snark_field::goldilocks_field::GoldilocksField> }<D=2>");
}

// A generated row for random values on the coset shift·<ω> and the evaluation point.
struct InterpolationRow {
  F shift;
  std::vector<FE> values;
  FE point;
  std::vector<F> row;
};

FE random_ext(std::mt19937_64& rng) { return FE(F{rng() % F::ORDER}, F{rng() % F::ORDER}); }

InterpolationRow generate_row(const CosetInterpolationGate& gate, std::mt19937_64& rng, std::optional<uint64_t> at = {}) {
  InterpolationRow r;
  // Drawn from 1 to p − 1, since the generator inverts the shift and stops on zero.
  r.shift = F{rng() % (F::ORDER - 1) + 1};
  std::vector<lx_test::WireValue> inputs = {{CosetInterpolationGate::wire_shift(), r.shift}};
  for (uint64_t i = 0; i < gate.num_points(); ++i) {
    r.values.push_back(random_ext(rng));
    const IndexRange w = gate.wires_value(i);
    inputs.emplace_back(w.start, r.values[i].coeffs[0]);
    inputs.emplace_back(w.start + 1, r.values[i].coeffs[1]);
  }
  // With `at`, which must be below num_points(), the point is the coset point shift·ω^at; without
  // it, a random extension element.
  r.point = at ? FE::from_base(r.shift * gate.interpolation_domain()[*at]) : random_ext(rng);
  const IndexRange p = gate.wires_evaluation_point();
  inputs.emplace_back(p.start, r.point.coeffs[0]);
  inputs.emplace_back(p.start + 1, r.point.coeffs[1]);
  r.row = lx_test::generate_row(gate, 0, inputs);
  return r;
}

FE evaluation_value(const CosetInterpolationGate& gate, const std::vector<F>& row) {
  const IndexRange v = gate.wires_evaluation_value();
  return FE(row[v.start], row[v.start + 1]);
}

// Σ v_i Π_(j≠i) (z − x_j) / (x_i − x_j) over the coset points x_i = shift·ω^i.
FE lagrange(const CosetInterpolationGate& gate, F shift, const std::vector<FE>& values, FE z) {
  // No barycentric weights are used here, so an error in them can't cancel out in the comparison.
  // The divisors are differences x_i − x_j, nonzero as long as the shift is nonzero, so z itself
  // may be a coset point.
  FE sum = FE::ZERO;
  const std::span<const F> domain = gate.interpolation_domain();
  for (size_t i = 0; i < domain.size(); ++i) {
    FE term = values[i];
    for (size_t j = 0; j < domain.size(); ++j) {
      if (j != i) term = term * (z - FE::from_base(shift * domain[j])) / FE::from_base(shift * domain[i] - shift * domain[j]);
    }
    sum += term;
  }
  return sum;
}

TEST(InterpolationGenerator, EvaluatesTheInterpolantAndEveryFormIsSatisfied) {
  std::mt19937_64 rng(21);
  // A maximum degree of 3 over 16 points splits them as 3, six times 2, and 1, which gives the
  // longest chain here with seven intermediates.
  for (const auto& [bits, max_degree] : {std::pair{1, 2}, {2, 2}, {3, 8}, {4, 8}, {4, 3}}) {
    const CosetInterpolationGate gate = CosetInterpolationGate::with_max_degree(bits, max_degree);
    const InterpolationRow r = generate_row(gate, rng);
    const FE value = evaluation_value(gate, r.row);
    EXPECT_EQ(value, lagrange(gate, r.shift, r.values, r.point)) << bits << "/" << max_degree;

    std::vector<std::pair<FE, FE>> points;
    for (size_t i = 0; i < r.values.size(); ++i) {
      points.emplace_back(FE::from_base(r.shift * gate.interpolation_domain()[i]), r.values[i]);
    }
    const std::vector<FE> weights = snark_field::interpolation::barycentric_weights(points);
    EXPECT_EQ(value, snark_field::interpolation::interpolate(points, r.point, weights));

    // first_nonzero returns the length of the list when nothing is nonzero, so equality with
    // num_constraints() means that all constraints vanish.
    EXPECT_EQ(lx_test::first_nonzero(lx_test::eval_ext(gate, lx_test::lift(r.row))), gate.num_constraints());
    EXPECT_EQ(lx_test::first_nonzero(lx_test::eval_base(gate, r.row)), gate.num_constraints());
  }
}

TEST(InterpolationGenerator, AtACosetPointTheValueIsThatPointsValue) {
  std::mt19937_64 rng(5);
  const CosetInterpolationGate gate = CosetInterpolationGate::with_max_degree(4, 8);
  for (const uint64_t j : {uint64_t{0}, uint64_t{5}, uint64_t{15}}) {
    // A formula that divides by z − x_j would fail here. The gate multiplies instead: the zero
    // factor at point j clears what earlier points added, and the running product is zero from
    // there on, so later points add nothing and value j is what remains.
    const InterpolationRow r = generate_row(gate, rng, j);
    EXPECT_EQ(evaluation_value(gate, r.row), r.values[j]) << j;
  }
}

TEST(CosetInterpolationGate, AChangedBorderWireFailsItsOwnConstraintAndNoEarlierOne) {
  std::mt19937_64 rng(8);
  const CosetInterpolationGate gate = CosetInterpolationGate::with_max_degree(4, 6);
  const InterpolationRow r = generate_row(gate, rng);
  struct Tamper {
    IndexRange wires;
    size_t first_failing;
  };
  // Constraints come in the order of computation, two per stored value: the shifted point,
  // evaluation and product after each chunk but the last, then the final value. Each compares a
  // stored wire with a result computed from wires stored before it, so raising one by 1 leaves
  // earlier constraints at zero. Later ones may read the changed wire and fail too, which is why
  // the first failing index is compared.
  const Tamper tampers[] = {
      {gate.wires_shifted_evaluation_point(), 0},
      {gate.wires_intermediate_eval(0), 2},
      {gate.wires_intermediate_prod(0), 4},
      {gate.wires_intermediate_eval(1), 6},
      {gate.wires_intermediate_prod(1), 8},
      {gate.wires_evaluation_value(), 10},
  };
  for (const Tamper& t : tampers) {
    for (uint64_t component = 0; component < 2; ++component) {
      std::vector<F> wires = r.row;
      wires[t.wires.start + component] += F::ONE;
      EXPECT_EQ(lx_test::first_nonzero(lx_test::eval_ext(gate, lx_test::lift(wires))), t.first_failing + component)
          << t.wires << " component " << component;
      EXPECT_EQ(lx_test::first_nonzero(lx_test::eval_base(gate, wires)), t.first_failing + component)
          << t.wires << " component " << component;
    }
  }
}

TEST(InterpolationGenerator, DependenciesBytesAndAZeroShift) {
  const CosetInterpolationGate gate = CosetInterpolationGate::with_max_degree(1, 2);
  const auto gens = gate.generators(3, {});
  ASSERT_EQ(gens.size(), 1u);
  EXPECT_EQ(gens[0]->id(), "InterpolationGenerator");
  using snark::iop::Target;
  // The order is the shift, the evaluation point in columns 5 and 6, then the values in columns 1
  // to 4.
  EXPECT_EQ(gens[0]->watch_list(), (std::vector<Target>{Target::wire(3, 0), Target::wire(3, 5), Target::wire(3, 6),
                                                        Target::wire(3, 1), Target::wire(3, 2), Target::wire(3, 3),
                                                        Target::wire(3, 4)}));
  const snark::plonk::CommonCircuitData common = lx_test::bare_common_data();
  snark::util::serialization::Write gate_bytes, generator_bytes;
  ASSERT_TRUE(gate.serialize(gate_bytes, common).ok());
  ASSERT_TRUE(gens[0]->serialize(generator_bytes, common).ok());
  // The generator's bytes are its row, followed by the gate exactly as the gate writes itself.
  std::vector<uint8_t> expected = {3, 0, 0, 0, 0, 0, 0, 0};
  expected.insert(expected.end(), gate_bytes.bytes().begin(), gate_bytes.bytes().end());
  EXPECT_EQ(generator_bytes.bytes(), expected);

  const std::vector<lx_test::WireValue> zero_shift = {{0, F{0}}, {1, F{1}}, {2, F{2}}, {3, F{3}},
                                                      {4, F{4}}, {5, F{5}}, {6, F{6}}};
  EXPECT_FATAL(lx_test::generate_row(gate, 0, zero_shift),
               "Tried to invert zero");
}

TEST(CosetInterpolationGate, BytesRoundTripAndMalformedFormsAreIoErrors) {
  const snark::plonk::CommonCircuitData common = lx_test::bare_common_data();
  const CosetInterpolationGate gate = CosetInterpolationGate::with_max_degree(2, 2);
  snark::util::serialization::Write dst;
  ASSERT_TRUE(gate.serialize(dst, common).ok());
  const std::vector<uint8_t> good = dst.bytes();
  ASSERT_EQ(good.size(), 3 * 8 + 4 * 8u);
  {
    snark::util::serialization::Buffer src(good);
    const auto back = CosetInterpolationGate::deserialize(src, common);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->id(), gate.id());
    EXPECT_EQ(src.remaining(), 0u);
  }
  // Word k of the bytes (0 subgroup_bits, 1 degree, 2 the count, 3.. the weights) set to v.
  struct Case {
    const char* what;
    size_t word;
    uint64_t value;
    size_t cut = 0;  // bytes dropped from the end
  };
  // With subgroup_bits 3 the four weights fall short of the eight due, and a weight of p isn't
  // canonical. The last case writes the degree that is already there, so the missing byte is the
  // only change.
  const Case cases[] = {
      {"degree 1", 1, 1},          {"degree 0", 1, 0},        {"subgroup_bits 0", 0, 0},
      {"subgroup_bits 33", 0, 33}, {"subgroup_bits 3", 0, 3}, {"three weights", 2, 3},
      {"five weights", 2, 5},      {"a weight of p", 4, F::ORDER},
      {"a short last weight", 1, 2, 1},
  };
  // 2^6 points at degree 64 take exactly 135 wires; at degree 8 they would take 167.
  const CosetInterpolationGate wide = CosetInterpolationGate::with_max_degree(6, 64);
  ASSERT_EQ(wide.num_wires(), 135u);
  snark::util::serialization::Write wide_bytes;
  ASSERT_TRUE(wide.serialize(wide_bytes, common).ok());
  for (const auto& [wires, degree, fits] : {std::tuple{135, 64, true}, {134, 64, false}, {135, 8, false}}) {
    snark::plonk::CommonCircuitData narrow = common;
    narrow.config.num_wires = wires;
    std::vector<uint8_t> bytes = wide_bytes.bytes();
    // Byte 8 is the low byte of the degree word, and both degrees fit in one byte. At degree 8, 64
    // points need (64 − 2) / 7 = 8 intermediates, rounded down, and their 8·4 = 32 wires raise 135
    // to 167.
    bytes[8] = static_cast<uint8_t>(degree);
    snark::util::serialization::Buffer src(bytes);
    EXPECT_EQ(CosetInterpolationGate::deserialize(src, narrow).ok(), fits) << wires << " wires, degree " << degree;
  }

  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    for (size_t b = 0; b < 8; ++b) bytes[8 * c.word + b] = static_cast<uint8_t>(c.value >> (8 * b));
    bytes.resize(bytes.size() - c.cut);
    snark::util::serialization::Buffer src(bytes);
    const auto read = CosetInterpolationGate::deserialize(src, common);
    ASSERT_FALSE(read.ok()) << c.what;
    EXPECT_EQ(read.error().message(), "IoError") << c.what;
  }
}

TEST(PartialInterpolate, ChecksItsListsNatively) {
  const std::vector<F> domain = {F{1}, F{2}};
  const std::vector<FE> values = {FE::ONE, FE::ONE, FE::ONE};
  const std::vector<F> weights = {F{1}, F{1}};
  EXPECT_FATAL(snark::gates::partial_interpolate({}, {}, {}, FE::ONE, FE::ZERO, FE::ONE),
               "assertion failed: !domain.is_empty()");
  EXPECT_FATAL(snark::gates::partial_interpolate(domain, values, weights, FE::ONE, FE::ZERO, FE::ONE),
               "assertion `left == right` failed\n  left: 3\n right: 2");
  // One step from (eval, product) = (e, p): (e·(z − x) + v·w·p, p·(z − x)).
  const auto [eval, product] = snark::gates::partial_interpolate(std::vector<F>{F{3}}, std::vector<FE>{FE(F{2}, F{1})},
                                                                 std::vector<F>{F{5}}, FE::from_base(F{10}),
                                                                 FE::from_base(F{4}), FE::from_base(F{6}));
  // Here z − x = 10 − 3 = 7 and v·w·p = (2, 1)·30 = (60, 30), so the evaluation is (28 + 60, 30)
  // and the product 6·7 = 42.
  EXPECT_EQ(eval, FE(F{4 * 7 + 2 * 5 * 6}, F{5 * 6}));
  EXPECT_EQ(product, FE::from_base(F{42}));
}

TEST(PartialInterpolate, TheCircuitFormWalksTheShortestListAndMatchesTheAlgebraForm) {
  using snark::gates::ExtensionAlgebra;
  using snark::iop::ExtensionAlgebraTarget;
  std::mt19937_64 rng(13);
  auto random_algebra = [&] { return ExtensionAlgebra(random_ext(rng), random_ext(rng)); };
  const std::vector<F> domain = {F{3}, F{5}, F{7}};
  const std::vector<F> weights = {F{11}, F{13}, F{17}};
  const std::vector<ExtensionAlgebra> values = {random_algebra(), random_algebra()};
  const ExtensionAlgebra point = random_algebra(), eval = random_algebra(), product = random_algebra();

  snark::plonk::CircuitBuilder b(lx_test::small_test_config());
  snark::iop::PartialWitness inputs;
  auto input = [&](const ExtensionAlgebra& a) {
    ExtensionAlgebraTarget t{{b.add_virtual_extension_target(), b.add_virtual_extension_target()}};
    EXPECT_TRUE(inputs.set_extension_target(t[0], a.coeffs[0]).ok());
    EXPECT_TRUE(inputs.set_extension_target(t[1], a.coeffs[1]).ok());
    return t;
  };
  const std::vector<ExtensionAlgebraTarget> value_targets = {input(values[0]), input(values[1])};
  // C++ leaves the evaluation order of the input(...) arguments open, so the numbering of their
  // targets isn't fixed. Each call binds its own value to its own targets, so the result doesn't
  // depend on that order.
  const auto [eval_t, product_t] = snark::gates::partial_interpolate_ext_algebra_target(
      b, domain, value_targets, weights, input(point), input(eval), input(product));
  const auto checked = lx_test::check_circuit(std::move(b), inputs);
  ASSERT_TRUE(checked.satisfied()) << checked.outcome();

  // The circuit form was given three domain points and weights but two values, and is expected to
  // stop after two steps; the algebra form therefore gets lists cut to two.
  const std::span<const F> two_points(domain.data(), 2), two_weights(weights.data(), 2);
  const auto [eval_n, product_n] =
      snark::gates::partial_interpolate_ext_algebra(two_points, values, two_weights, point, eval, product);
  auto read = [&](const ExtensionAlgebraTarget& t) {
    return ExtensionAlgebra(checked.witness->get_extension_target(t[0]), checked.witness->get_extension_target(t[1]));
  };
  EXPECT_EQ(read(eval_t), eval_n);
  EXPECT_EQ(read(product_t), product_n);
}

}  // namespace
