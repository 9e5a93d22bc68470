/* The proof library's header must stay plain C: this file compiles it as C and
 * calls the build entry points through it. */
#include "proof/ffi/lx_proof.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define CHECK(cond)                                              \
  do {                                                           \
    if (!(cond)) {                                               \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      return 1;                                                  \
    }                                                            \
  } while (0)

int main(void) {
  /* The contiguous 8x8 layout's configuration for k = 4096, rank 128. */
  uint8_t config[52] = {0x00, 0x10, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x07,
                        0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00};
  uint8_t header[76];
  const int32_t m = 64, k = 4096;
  int8_t* a = (int8_t*)malloc((size_t)m * (size_t)k);
  char* out = (char*)malloc(LX_PROOF_BLOCK_BYTES);
  char err[128];
  uint32_t blocks[4];
  lx_matrix_witness empty;
  size_t i;
  int32_t rc;

  CHECK(a != NULL && out != NULL);
  for (i = 0; i < sizeof(header); ++i) header[i] = (uint8_t)i;
  for (i = 0; i < (size_t)m * (size_t)k; ++i) a[i] = (int8_t)(i * 7);
  memset(&empty, 0, sizeof(empty));
  CHECK(sizeof(lx_matrix_witness) == 6 * 8);
  /* lx_proof_verify is declared here too (not called: it lives in its own module). */
  CHECK(sizeof(&lx_proof_verify) == sizeof(void (*)(void)));

  CHECK(lx_proof_witness_blocks(3, 0, 8, m, k, blocks, 4) == 1);
  CHECK(blocks[0] == 0);

  rc = lx_proof_build(header, sizeof(header), config, sizeof(config), a, NULL, m, m, k, 128, 8, 0, 3, out,
                      LX_PROOF_BLOCK_BYTES, err, sizeof(err));
  CHECK(rc == 0);
  CHECK(strlen(out) > 32 && strlen(out) % 4 == 0);

  rc = lx_proof_build_witness(header, sizeof(header), config, sizeof(config), &empty, &empty, m, m, k, 128, 0,
                              0, 7, out, LX_PROOF_BLOCK_BYTES, err, sizeof(err));
  CHECK(rc == -1);
  CHECK(strcmp(err, "invalid tile_layout 7 (expected 0, 1, 2, 3, 4, or 5)") == 0);

  free(a);
  free(out);
  puts("lx_proof.h compiles and links as C");
  return 0;
}
