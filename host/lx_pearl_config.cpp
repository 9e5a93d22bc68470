// The six tile-layout configurations. Bytes 0-7: k 4096, rank 128, MMA type 0;
// bytes 8-13 the A row pattern, 14-19 the B^T row pattern; the rest zero.
#include "host/lx_pearl_config.h"

#define LX_PEARL_CONFIG(r0, r1, r2, r3, r4, r5, c0, c1, c2, c3, c4, c5)                   \
  {0x00, 0x10, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, r0, r1, r2, r3, r4, r5, c0, c1, c2, c3, \
   c4,   c5,   0,    0,    0,    0,    0,    0,    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  \
   0,    0,    0,    0,    0,    0,    0,    0,    0,  0,  0,  0,  0,  0}

const uint8_t PEARL_SCATTERED_CONFIG[kPearlConfigBytes] =
    LX_PEARL_CONFIG(0x07, 0x01, 0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x0F, 0x07, 0x00, 0x00);
const uint8_t PEARL_CONTIGUOUS_CONFIG[kPearlConfigBytes] =
    LX_PEARL_CONFIG(0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0F, 0x00, 0x00, 0x00, 0x00);
const uint8_t PEARL_CUTLASS_CONFIG[kPearlConfigBytes] =
    LX_PEARL_CONFIG(0x00, 0x03, 0x03, 0x01, 0x00, 0x00, 0x00, 0x03, 0x07, 0x01, 0x00, 0x00);
const uint8_t PEARL_CONTIGUOUS_8x8_CONFIG[kPearlConfigBytes] =
    LX_PEARL_CONFIG(0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00);
const uint8_t PEARL_CONTIGUOUS_4x8_CONFIG[kPearlConfigBytes] =
    LX_PEARL_CONFIG(0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00);
const uint8_t PEARL_CONTIGUOUS_16x16_CONFIG[kPearlConfigBytes] =
    LX_PEARL_CONFIG(0x00, 0x0F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0F, 0x00, 0x00, 0x00, 0x00);

#undef LX_PEARL_CONFIG

const uint8_t* pearl_mining_config_for_layout(int layout) {
  switch (layout) {
    case 1:
      return PEARL_CONTIGUOUS_CONFIG;
    case 2:
      return PEARL_CUTLASS_CONFIG;
    case 3:
      return PEARL_CONTIGUOUS_8x8_CONFIG;
    case 4:
      return PEARL_CONTIGUOUS_4x8_CONFIG;
    case 5:
      return PEARL_CONTIGUOUS_16x16_CONFIG;
    default:
      return PEARL_SCATTERED_CONFIG;
  }
}
