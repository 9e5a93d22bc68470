// Share-witness records; see lx_share_witness.h.
#include "host/lx_share_witness.h"

#include <cstdlib>

LxShareWitness* lx_share_witness_new() {
  return static_cast<LxShareWitness*>(std::calloc(1, sizeof(LxShareWitness)));
}

void lx_share_witness_free(LxShareWitness* w) {
  if (!w) return;
  std::free(w->a_sub_roots);
  std::free(w->a_blocks);
  std::free(w->bt_sub_roots);
  std::free(w);
}
