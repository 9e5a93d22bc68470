// Both reducing gates: the shapes, the Horner steps of their generators and the three
// evaluation forms' agreement are the same story told twice, so one table covers them.
#include "proof/snark/snark/gates/reducing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "proof/snark/snark/gates/reducing_extension.h"
#include "proof/snark/snark/plonk/circuit_builder.h"
#include "tests/support/circuit_config.h"
#include "tests/support/fatal.h"
#include "tests/support/gate_rows.h"

namespace {

using lx_test::eval_base;
using lx_test::eval_ext;
using lx_test::generate_row;
using lx_test::lift;
using lx_test::WireValue;
using snark::gates::F;
using snark::gates::FE;
using snark::gates::ReducingExtensionGate;
using snark::gates::ReducingGate;

FE ext(uint64_t a, uint64_t b = 0) { return FE(F{a}, F{b}); }

void push_ext(std::vector<WireValue>& in, uint64_t column, FE v) {
  in.emplace_back(column, v.coeffs[0]);
  in.emplace_back(column + 1, v.coeffs[1]);
}

FE ext_at(const std::vector<F>& row, snark::util::IndexRange r) { return FE(row[r.start], row[r.start + 1]); }

// The row inputs of either gate: alpha, the old accumulator and the coefficients
// (component 1 is dropped for the base gate).
std::vector<WireValue> row_inputs(bool extension, FE alpha, FE old, const std::vector<FE>& coeffs) {
  std::vector<WireValue> in;
  push_ext(in, 2, alpha);
  push_ext(in, 4, old);
  for (size_t i = 0; i < coeffs.size(); ++i) {
    if (extension) {
      push_ext(in, 6 + 2 * i, coeffs[i]);
    } else {
      in.emplace_back(6 + i, coeffs[i].coeffs[0]);
    }
  }
  return in;
}

std::shared_ptr<const snark::gates::Gate> make(bool extension, uint64_t n) {
  if (extension) return std::make_shared<ReducingExtensionGate>(n);
  return std::make_shared<ReducingGate>(n);
}

// The gates' records are in the gate table; here the row capacities, shapes and generators.
TEST(ReducingGates, CapacitiesShapesAndGenerators) {
  EXPECT_EQ(ReducingGate::max_coeffs_len(135, 34), 28u);
  EXPECT_EQ(ReducingGate::max_coeffs_len(135, 37), 31u);
  EXPECT_EQ(ReducingExtensionGate::max_coeffs_len(135, 34), 14u);
  EXPECT_EQ(ReducingExtensionGate::max_coeffs_len(135, 37), 15u);
  EXPECT_EQ(ReducingGate::max_coeffs_len(135, 80), 43u);
  EXPECT_EQ(ReducingExtensionGate::max_coeffs_len(135, 80), 32u);
  // Too few routed wires for a single coefficient: capacity 0, not a wrapped count.
  EXPECT_EQ(ReducingGate::max_coeffs_len(135, 6), 0u);
  EXPECT_EQ(ReducingGate::max_coeffs_len(6, 80), 0u);
  EXPECT_EQ(ReducingExtensionGate::max_coeffs_len(135, 7), 0u);
  EXPECT_EQ(ReducingExtensionGate::max_coeffs_len(3, 80), 0u);

  struct Shape {
    uint64_t n, wires_base, wires_ext;
  };
  for (const Shape s : {Shape{1, 7, 8}, Shape{14, 46, 60}, Shape{28, 88, 116}}) {
    EXPECT_EQ(ReducingGate(s.n).num_wires(), s.wires_base);
    EXPECT_EQ(ReducingExtensionGate(s.n).num_wires(), s.wires_ext);
    for (bool e : {false, true}) {
      EXPECT_EQ(make(e, s.n)->num_constraints(), 2 * s.n);
      EXPECT_EQ(make(e, s.n)->degree(), 2u);
      EXPECT_EQ(make(e, s.n)->num_constants(), 0u);
    }
  }

  const snark::plonk::CommonCircuitData common = lx_test::bare_common_data();
  const snark::gates::reducing::ReducingGenerator base_gen{9, ReducingGate(3)};
  const snark::gates::reducing_extension::ReducingGenerator ext_gen{9, ReducingExtensionGate(2)};
  EXPECT_EQ(base_gen.id(), "ReducingGenerator");
  EXPECT_EQ(ext_gen.id(), "ReducingExtensionGenerator");
  EXPECT_EQ(base_gen.dependencies(), snark::iop::Target::wires_from_range(9, 2, 9));
  EXPECT_EQ(ext_gen.dependencies(), snark::iop::Target::wires_from_range(9, 2, 10));
  snark::util::serialization::Write gen_bytes;
  EXPECT_TRUE(ext_gen.serialize(gen_bytes, common).ok());
  EXPECT_EQ(gen_bytes.bytes(), (std::vector<uint8_t>{9, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0}));
}

// At 135 wires: 32 extension coefficients (132 wires) fit a row and 33 (136) do not, in
// the builder and in the byte reader; likewise 43 and 44 base coefficients.
TEST(ReducingGates, WidestRowsOfOneHundredThirtyFiveWires) {
  snark::plonk::CircuitBuilder builder(lx_test::small_test_config());
  builder.add_gate(ReducingExtensionGate(32), {});
  builder.add_gate(ReducingGate(43), {});
  EXPECT_FATAL(builder.add_gate(ReducingExtensionGate(33), {}),
               "\"ReducingExtensionGate { num_coeffs: 33 }\" requires 136 wires, but our CircuitConfig has only 135");

  const snark::plonk::CommonCircuitData common = lx_test::bare_common_data();
  auto read = [&](bool extension, uint64_t n) {
    snark::util::serialization::Write w;
    w.write_usize(n);
    snark::util::serialization::Buffer b(w.bytes());
    return extension ? ReducingExtensionGate::deserialize(b, common).ok() : ReducingGate::deserialize(b, common).ok();
  };
  EXPECT_TRUE(read(true, 32));
  EXPECT_FALSE(read(true, 33));
  EXPECT_TRUE(read(false, 43));
  EXPECT_FALSE(read(false, 44));
  EXPECT_FALSE(read(false, ~uint64_t{0}));
}

// Horner steps by hand: alpha 2 over 1, 2, 3 gives 1, 4, 11; with alpha = x the old
// accumulator is multiplied by x, and x·x = 7.
TEST(ReducingGates, GeneratorSteps) {
  struct Case {
    FE alpha, old;
    std::vector<FE> coeffs;
    std::vector<FE> accs;  // after each step; the last is the output
  };
  const Case cases[] = {
      {ext(2), ext(0), {ext(1), ext(2), ext(3)}, {ext(1), ext(4), ext(11)}},
      {ext(0, 1), ext(1), {ext(0)}, {ext(0, 1)}},
      {ext(0, 1), ext(0, 1), {ext(0)}, {ext(7)}},
  };
  for (bool e : {false, true}) {
    for (const Case& c : cases) {
      const auto gate = make(e, c.coeffs.size());
      const std::vector<F> row = generate_row(*gate, 4, row_inputs(e, c.alpha, c.old, c.coeffs));
      for (size_t i = 0; i < c.accs.size(); ++i) {
        const snark::util::IndexRange r = e ? static_cast<const ReducingExtensionGate&>(*gate).wires_accs(i)
                                            : static_cast<const ReducingGate&>(*gate).wires_accs(i);
        EXPECT_EQ(ext_at(row, r), c.accs[i]) << gate->id() << " step " << i;
      }
      EXPECT_EQ(ext_at(row, {0, 2}), c.accs.back());
      EXPECT_TRUE(lx_test::all_zero(eval_base(*gate, row))) << gate->id();
      EXPECT_TRUE(lx_test::all_zero(eval_ext(*gate, lift(row)))) << gate->id();
    }
  }
}

// The extension coefficients of the extension gate reach the output: a coefficient on
// component 1 only.
TEST(ReducingGates, ExtensionCoefficientsKeepBothComponents) {
  const ReducingExtensionGate gate(2);
  const std::vector<F> row = generate_row(gate, 0, row_inputs(true, ext(3), ext(1), {ext(0, 5), ext(2, 1)}));
  // 1·3² + (0, 5)·3 + (2, 1) = (11, 16).
  EXPECT_EQ(ext_at(row, {0, 2}), ext(11, 16));
}

// The largest rows at 34 routed wires, filled at random: changing one intermediate
// accumulator shows in the constraints of its own step and of the next one only.
TEST(ReducingGates, ChangedAccumulatorShowsInItsTwoSteps) {
  std::mt19937_64 rng(12);
  for (bool e : {false, true}) {
    const uint64_t n = e ? ReducingExtensionGate::max_coeffs_len(135, 34) : ReducingGate::max_coeffs_len(135, 34);
    const auto gate = make(e, n);
    std::vector<FE> coeffs(n);
    for (auto& c : coeffs) c = FE(F{rng()}, F{rng()});
    const std::vector<F> row =
        generate_row(*gate, 0, row_inputs(e, FE(F{rng()}, F{rng()}), FE(F{rng()}, F{rng()}), coeffs));
    ASSERT_TRUE(lx_test::all_zero(eval_base(*gate, row)));
    ASSERT_TRUE(lx_test::all_zero(eval_ext(*gate, lift(row))));
    for (uint64_t step : {uint64_t{0}, n / 2, n - 2}) {
      const snark::util::IndexRange r = e ? static_cast<const ReducingExtensionGate&>(*gate).wires_accs(step)
                                          : static_cast<const ReducingGate&>(*gate).wires_accs(step);
      for (uint64_t column = r.start; column < r.end; ++column) {
        std::vector<F> tampered = row;
        tampered[column] = tampered[column] + F::ONE;
        const std::vector<F> base = eval_base(*gate, tampered);
        const std::vector<FE> exts = eval_ext(*gate, lift(tampered));
        for (uint64_t j = 0; j < 2 * n; ++j) {
          const bool touched = j / 2 == step || j / 2 == step + 1;
          if (!touched) {
            EXPECT_TRUE(base[j].is_zero()) << gate->id() << " column " << column << " constraint " << j;
            EXPECT_TRUE(exts[j].is_zero()) << gate->id() << " column " << column << " constraint " << j;
          }
        }
        EXPECT_FALSE(base[2 * step].is_zero() && base[2 * step + 1].is_zero()) << gate->id();
        EXPECT_FALSE(base[2 * step + 2].is_zero() && base[2 * step + 3].is_zero()) << gate->id();
      }
    }
  }
}

// A generated row satisfies the circuit form too.
TEST(ReducingGates, CircuitFormOnAGeneratedRow) {
  std::mt19937_64 rng(13);
  for (bool e : {false, true}) {
    for (uint64_t n : {1, 5}) {
      const auto gate = make(e, n);
      std::vector<FE> coeffs(n);
      for (auto& c : coeffs) c = FE(F{rng()}, F{rng()});
      const std::vector<F> row = generate_row(*gate, 0, row_inputs(e, FE(F{rng()}, F{rng()}), FE(F{3}, F{4}), coeffs));
      EXPECT_TRUE(lx_test::all_zero(lx_test::eval_circuit(*gate, lx_test::small_test_config(), lift(row)))) << gate->id();
    }
  }
}

// A view too short for alpha and the old accumulator stops; a row without coefficients
// (4 wires, which do not reach them) has no constraints and reads nothing.
TEST(ReducingGates, ShortViewsStopAndEmptyRowsReadNothing) {
  for (bool e : {false, true}) {
    const auto gate = make(e, 2);
    EXPECT_FATAL(eval_base(*gate, std::vector<F>(5)), "Invalid access");
    const auto empty = make(e, 0);
    ASSERT_EQ(empty->num_wires(), 4u);
    EXPECT_TRUE(eval_base(*empty, std::vector<F>(4)).empty());
    EXPECT_TRUE(eval_ext(*empty, std::vector<FE>(4)).empty());
    EXPECT_TRUE(lx_test::eval_circuit(*empty, lx_test::small_test_config(), std::vector<FE>(4)).empty());
  }
}

}  // namespace
