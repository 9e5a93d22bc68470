// Algorithm names, which backend serves which algorithm, and the choice of the
// certificate version and mock difficulty. Pure functions over the run settings.
#pragma once

#include <cstddef>

constexpr int kAlgoPearl = 0;
constexpr int kAlgoQuantus = 1;

constexpr double kPearlMockDiff = 44.0;
constexpr double kQuantusMockDiff = 1000000.0;

// 0 and *out set for "pearl", "quantus", "qpow", "qpow-poseidon2"; -1 otherwise.
int lx_algo_parse(const char* name, int* out);
const char* lx_algo_name(int algo);               // "quantus" for 1, else "pearl"
int lx_algo_supports(int algo, int backend);      // 1 when built and serving
// Built backends serving algo, joined by "|" ("none" when empty), cut to size.
void lx_algo_format_backends(int algo, char* text, std::size_t size);

// The forced version, or the announced one when it lies in 1..3.
int lx_resolve_cert_version(int announced);
// --mock-diff (at least 1) when given, else 44 (pearl) or 1000000 (quantus).
double lx_resolve_mock_diff(int quantus);
