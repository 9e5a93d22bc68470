// Algorithm names and which built backend serves which algorithm. Pure functions
// over the build flags; any thread.
#pragma once

#include <cstddef>

constexpr int kAlgoPearl = 0;
constexpr int kAlgoQuantus = 1;

// 0 and *out set for "pearl", "quantus", "qpow", "qpow-poseidon2"; -1 otherwise.
int lx_algo_parse(const char* name, int* out);
const char* lx_algo_name(int algo);               // "quantus" for 1, else "pearl"
int lx_algo_supports(int algo, int backend);      // 1 when built and serving
// Built backends serving algo, joined by "|" ("none" when empty), cut to size.
void lx_algo_format_backends(int algo, char* text, std::size_t size);
