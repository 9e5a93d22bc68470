// Algorithm selection; see lx_algo.h.
#include "host/lx_algo.h"

#include <cstring>
#include <string>

#include "host/lx_backend.h"
#include "host/lx_state.h"

int lx_algo_parse(const char* name, int* out) {
  if (!name || !out) return -1;
  if (std::strcmp(name, "pearl") == 0) {
    *out = kAlgoPearl;
    return 0;
  }
  if (std::strcmp(name, "quantus") == 0 || std::strcmp(name, "qpow") == 0 ||
      std::strcmp(name, "qpow-poseidon2") == 0) {
    *out = kAlgoQuantus;
    return 0;
  }
  return -1;
}

const char* lx_algo_name(int algo) { return algo == kAlgoQuantus ? "quantus" : "pearl"; }

int lx_algo_supports(int algo, int backend) {
  if (backend == kBackendNone) return 0;
  if (backend == kBackendWgpu) return lx_worker_backend_built(backend) && (algo == 0 || algo == 1);
  if (algo == kAlgoQuantus)
    return (backend == kBackendCpu || backend == kBackendOpenCl) && lx_worker_backend_built(backend);
  if (algo == kAlgoPearl)
    return backend >= kBackendCpu && backend <= kBackendOneDnn && lx_worker_backend_built(backend);
  return 0;
}

void lx_algo_format_backends(int algo, char* text, std::size_t size) {
  if (!text || size < 1) return;
  static const int kQuantusOrder[] = {kBackendCpu, kBackendOpenCl, kBackendWgpu};
  static const int kPearlOrder[] = {kBackendCpu, kBackendCuda, kBackendOpenCl, kBackendOneDnn,
                                    kBackendWgpu};
  std::string list;
  auto add = [&](int backend) {
    if (!lx_algo_supports(algo, backend)) return;
    if (!list.empty()) list += '|';
    list += lx_worker_backend_name_of(backend);
  };
  if (algo == kAlgoQuantus)
    for (int b : kQuantusOrder) add(b);
  else
    for (int b : kPearlOrder) add(b);
  if (list.empty()) list = "none";
  lx_copy_setting(text, size, list.c_str());
}
