// The bookkeeping every gadget call pays in the circuit builder, against a plain
// std::unordered_map of u64 keys measured in the same run: 10^6 `constant` calls (half of
// them repeats), 10^6 `take_open_slot` calls on one gate type, and 10^6 gate-set lookups
// with ids of 60 to 90 characters. Each is reported in ns per call and as a ratio to the
// map's insert-and-find; the goal is at most 2x.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "proof/snark/snark/plonk/circuit_builder.h"
#include "tests/support/circuit_config.h"
#include "tests/support/test_gate.h"

namespace {

using snark::gates::GateRef;
using snark::plonk::CircuitBuilder;
using snark::plonk::F;

constexpr size_t kCalls = 1'000'000;
constexpr int kRepetitions = 5;
constexpr double kGoalRatio = 2.0;
constexpr size_t kGateTypes = 16;
constexpr size_t kSlotKeys = 8;
volatile uint64_t g_sink = 0;  // keeps results observable

// The fastest of kRepetitions runs of `run`, in ns per call; `setup` runs untimed before each.
double best_ns_per_call(const std::function<void()>& setup, const std::function<void()>& run) {
  double best = 1e30;
  for (int r = 0; r < kRepetitions; ++r) {
    setup();
    const auto start = std::chrono::steady_clock::now();
    run();
    const auto end = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::nano>(end - start).count() / kCalls);
  }
  return best;
}

// The reference: one insert and one find of a u64 key per call, half the keys repeated.
double map_reference() {
  std::unordered_map<uint64_t, uint64_t> map;
  return best_ns_per_call([&] { map = {}; },
                          [&] {
                            uint64_t acc = 0;
                            for (size_t i = 0; i < kCalls; ++i) {
                              const uint64_t key = (i & ~size_t{1}) * 0x9E3779B97F4A7C15ull;
                              map.try_emplace(key, i);
                              acc += map.find(key)->second;
                            }
                            g_sink = acc;
                          });
}

double constant_calls() {
  std::unique_ptr<CircuitBuilder> builder;
  return best_ns_per_call([&] { builder = std::make_unique<CircuitBuilder>(lx_test::test_circuit_config()); },
                          [&] {
                            uint64_t acc = 0;
                            for (size_t i = 0; i < kCalls; ++i) {
                              const F value{(i & ~size_t{1}) * 0x9E3779B97F4A7C15ull % F::ORDER};
                              acc += builder->constant(value).first_word();
                            }
                            g_sink = acc;
                          });
}

double open_slot_calls() {
  const GateRef gate =
      lx_test::test_gate({.name = "ArithmeticExtensionGate", .wires = 80, .constants = 2, .generators = 10});
  std::vector<std::vector<F>> keys;
  for (uint64_t k = 0; k < kSlotKeys; ++k) keys.push_back({F{k + 1}, F{F::ORDER - 1 - k}});
  std::unique_ptr<CircuitBuilder> builder;
  return best_ns_per_call([&] { builder = std::make_unique<CircuitBuilder>(lx_test::test_circuit_config()); },
                          [&] {
                            uint64_t acc = 0;
                            for (size_t i = 0; i < kCalls; ++i) {
                              const std::vector<F>& key = keys[i % kSlotKeys];
                              acc += builder->take_open_slot(gate, key, key).second;
                            }
                            g_sink = acc;
                          });
}

std::vector<GateRef> long_id_gates() {
  std::vector<GateRef> gates;
  for (size_t g = 0; g < kGateTypes; ++g) {
    // Ids of 60 + 2g characters: "Gate_" and g·2 letters before a two-digit number.
    const std::string number = (g < 10 ? "0" : "") + std::to_string(g);
    gates.push_back(lx_test::test_gate({.name = "Gate_" + std::string(g * 2, 'x') + number}));
  }
  return gates;
}

double gate_set_lookups(size_t& min_id, size_t& max_id) {
  const std::vector<GateRef> members = long_id_gates();
  const std::vector<GateRef> probes = long_id_gates();  // equal gates, other objects
  min_id = max_id = members[0]->id().size();
  for (const GateRef& g : members) {
    min_id = std::min(min_id, g->id().size());
    max_id = std::max(max_id, g->id().size());
  }
  std::unordered_set<GateRef> gate_set(members.begin(), members.end());
  return best_ns_per_call([] {},
                          [&] {
                            uint64_t acc = 0;
                            for (size_t i = 0; i < kCalls; ++i) {
                              acc += gate_set.find(probes[i % kGateTypes]) != gate_set.end();
                            }
                            g_sink = acc;
                          });
}

}  // namespace

int main() {
  const double reference = map_reference();
  const double constant = constant_calls();
  const double slots = open_slot_calls();
  size_t min_id = 0, max_id = 0;
  const double lookups = gate_set_lookups(min_id, max_id);
  std::printf("[bench] std::unordered_map<u64> insert+find: %.1f ns per call\n", reference);
  std::printf("[bench] constant (half repeated): %.1f ns per call\n", constant);
  std::printf("[bench] take_open_slot (one gate type, %zu keys): %.1f ns per call\n", kSlotKeys, slots);
  std::printf("[bench] gate-set lookup (ids of %zu to %zu characters): %.1f ns per call\n", min_id, max_id, lookups);
  std::printf("RESULT circuit_builder/constant vs map: %.2f (goal <= %.1f)\n", constant / reference, kGoalRatio);
  std::printf("RESULT circuit_builder/take_open_slot vs map: %.2f (goal <= %.1f)\n", slots / reference, kGoalRatio);
  std::printf("RESULT circuit_builder/gate_set lookup vs map: %.2f (goal <= %.1f)\n", lookups / reference, kGoalRatio);
  return 0;
}
