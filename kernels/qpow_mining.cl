// Quantus nonce search: Poseidon2 over the Goldilocks field (p = 2^64 - 2^32 + 1),
// width 12, continued from a host-computed midstate over nonce bytes 0..31.
//
// Arguments (all 512-bit values as 16 little-endian u32 words, word 0 least
// significant, i.e. the big-endian 64-byte value reversed):
//   0 results  33 words: [0] found flag, [1..16] nonce, [17..32] hash
//   1 midstate 12 canonical u64 words
//   2 start    first nonce of the launch
//   3 target   share target
//   4 dispatch global size, 1, nonce count, 0
// Work item g = QP_LANES*j hashes the nonces start + g + k (k < QP_LANES) that
// lie below count, one per vector lane, and the other items return at once:
// on CPU devices the field arithmetic then maps onto the vector units, and the
// working items still spread over all work groups (QP_LANES 1, 4 or 8). The flag
// is 0xffffffff - i of the lowest share i of the launch (atomic max, so that
// continuing after it skips no share); the nonce and hash words are written
// only by single-nonce launches, which have exactly one writer, so the record
// is never torn.
//
// The round constants must stay equal to the host's (host/quantus/miner.h);
// the host-side tests compare every device hash with the host hash.

// Wide lanes pass vectors wider than the native ones between the (inlined)
// helpers; the ABI note the compiler makes about that does not apply.
#ifdef __clang__
#pragma clang diagnostic ignored "-Wpsabi"
#endif

#ifndef QP_LANES
#define QP_LANES 8
#endif

#ifndef QP_LOCAL_SIZE
#define QP_LOCAL_SIZE 256
#endif

#define QP_EPS 0x00000000ffffffffUL
#define QP_P 0xffffffff00000001UL

__constant ulong QP_RC_INITIAL[48] = {
    0xc002e770975b1607UL, 0xbca51a8dfe14593aUL, 0x72938dfbe774f7f9UL, 0xe4f2fe29e03234acUL,
    0xd5e0ba2f541b6449UL, 0xec33b868f3cc46c1UL, 0x486dcb55419d475aUL, 0x6c1cb2a358cc24f1UL,
    0xe3f30d509a1436bbUL, 0xd9a64f068dca7c29UL, 0xe59b3f57aabba1aeUL, 0x2a3dd4505b478fdcUL,
    0xada1f8dc7676ed25UL, 0x2711aa8b5509d516UL, 0x4ae6acd0c9c92897UL, 0x56eb3d6b5256d67aUL,
    0x1f7a9d55923bf51eUL, 0x3600427d397a7f68UL, 0xe5076df75b72c3d0UL, 0xfcd59aa12c6090adUL,
    0xcd895e8c68b57a9eUL, 0x41df7ef9d730ae3eUL, 0xee3e2b889abe977dUL, 0xd29bb7edbeb9c405UL,
    0x7d5c08eef608e382UL, 0x89ae889caaf0802cUL, 0xb35a8e976d2af617UL, 0xdb14234eafaf5173UL,
    0x78f04462d48b1c98UL, 0x265293b0e47ce88aUL, 0x999a649b69b9d32fUL, 0x64b0a186698e01d3UL,
    0xee0b22d0dfae8bb8UL, 0x4fd53e50ca04a7eeUL, 0x5762bfe181f25047UL, 0xf51593e2beb5e3bdUL,
    0x1e5e2b5760e32477UL, 0x622462a1f9aaaeedUL, 0xaa284b3ecdb222aeUL, 0x63c8e72f542bf3fcUL,
    0x3ba588cacb43b5e0UL, 0x23eda6f3c99150ddUL, 0xaad3bea4baac9a5aUL, 0xe9da8d699b94184aUL,
    0xcdb13f4cd93e024cUL, 0x902cbd0956f655e3UL, 0x5b4e40ffc759532fUL, 0xde795c20a2357af7UL,
};
__constant ulong QP_RC_INTERNAL[22] = {
    0x97f7798a784ad863UL, 0xd1d2bf082f60d4f0UL, 0x69a377a79f9ad206UL, 0xa9d06906a3858e24UL,
    0x295275001eede5b5UL, 0x5874e441117bd746UL, 0x8a084bbba8ed86ccUL, 0x3defd7645cde6425UL,
    0x3998cfe6871cc137UL, 0x3e52ef8bca48314aUL, 0x964a209f85dc9eccUL, 0x3fcc9ee82cc4577eUL,
    0x8e79b4a5d0096d6dUL, 0x8492362ad2392556UL, 0xee72f470262574d6UL, 0x1e0e18496da2444aUL,
    0x0f3a74bf215eaac6UL, 0x1b061b76a1c0ded3UL, 0x192c42d86803d7a6UL, 0xf6d49ff997ae0260UL,
    0x3ec372e7a0fa3786UL, 0x5538cdf4f23445d3UL,
};
__constant ulong QP_RC_TERMINAL[48] = {
    0x7b72c539e0ea4c6eUL, 0x144573dae2ce9976UL, 0x802028b68f35fc88UL, 0x6d36c5022c4fe7c2UL,
    0xa205d0ffa9b9def3UL, 0xf6e7e38b1ea6ba2fUL, 0x34f7909ae5258d64UL, 0xb0464d9d77b97fcaUL,
    0x64ddb9d5de7e00a6UL, 0x0ed0d75c27975d97UL, 0x1cbb36f11127338bUL, 0x6673e505cfd0b6baUL,
    0x605f902830872e01UL, 0x3fd5eb927e95fe4fUL, 0xe81025b5a24c69cdUL, 0xf7d0ce75de23f74eUL,
    0xf39942b6a8585089UL, 0x6d808a08f7b71df6UL, 0xf8806b6588f49a8bUL, 0x57df2d8c2a32107aUL,
    0x16e7c2074d654a2dUL, 0x213de241fcf33835UL, 0xb0f2b8905a0976f6UL, 0xd8e3cf2bbd355417UL,
    0xe498691679d9330fUL, 0x763b45d2a3821b28UL, 0x0908bf65eb0a1f0dUL, 0x7691eb2d194b24f4UL,
    0x0e43551233ae13b2UL, 0x93c393dbfc2fe76fUL, 0x98f607485d48cdeaUL, 0xe3d95f30309819c0UL,
    0x1ef581a93eaf6acfUL, 0x0b24c1b7a030fca4UL, 0x624370be5670b327UL, 0x5f1e28615a11e486UL,
    0xfe04051f909e042bUL, 0x7257e5b147fd3803UL, 0xe6ae134bb82f2e78UL, 0x5711fd5cf4784511UL,
    0xf83a42660c08c0bcUL, 0x2cd8c96d9a3ce855UL, 0x7d2ffb1bb0e17271UL, 0x85ae1528caea3811UL,
    0x52a345d5c7adb0b8UL, 0x504c4c51f3faee94UL, 0xbce34a649cfccaf9UL, 0xe0a3389266fb6dc9UL,
};
__constant ulong QP_MDS_DIAG[12] = {
    0xc3b6c08e23ba9300UL, 0xd84b5de94a324fb6UL, 0x0d0c371c5b35b84fUL, 0x7964f570e7188037UL,
    0x5daf18bbd996604bUL, 0x6743bc47b9595257UL, 0x5528b9362c59bb70UL, 0xac45e25b7127b68bUL,
    0xa2077d7dfbb606b5UL, 0xf3faac6faee378aeUL, 0x0c6388b51545e883UL, 0xd27dbb6944917b60UL,
};

#if QP_LANES == 8
#define VU ulong8
#define QP_VLOAD vload8
#define QP_VSTORE vstore8
// A vector comparison gives all ones where true: AND selects epsilon per lane.
#define QP_EPS_IF(cond) (as_ulong8(cond) & (VU)(QP_EPS))
#elif QP_LANES == 4
#define VU ulong4
#define QP_VLOAD vload4
#define QP_VSTORE vstore4
#define QP_EPS_IF(cond) (as_ulong4(cond) & (VU)(QP_EPS))
#elif QP_LANES == 1
// One nonce per work item, the natural shape for GPUs.
#define VU ulong
#define QP_VLOAD(i, p) ((p)[0])
#define QP_VSTORE(v, i, p) ((p)[0] = (v))
#define QP_EPS_IF(cond) (QP_EPS & (0UL - (ulong)(cond)))
#else
#error "QP_LANES must be 1, 4 or 8"
#endif

inline VU qp_add(VU a, VU b) {
  VU s = a + b;
  VU s1 = s + QP_EPS_IF(s < a);
  return s1 + QP_EPS_IF(s1 < s);
}

inline VU qp_reduce(VU hi, VU lo) {
  VU hh = hi >> 32;
  VU hl = hi & (VU)(QP_EPS);
  VU t = lo - hh;
  t -= QP_EPS_IF(lo < hh);
  VU u = t + ((hl << 32) - hl);
  return u + QP_EPS_IF(u < t);
}

// 64 x 64 -> 128 bits from 32 x 32 products (vector units have no wider multiply).
inline VU qp_mul(VU a, VU b) {
  VU m = (VU)(QP_EPS);
  VU al = a & m, ah = a >> 32, bl = b & m, bh = b >> 32;
  VU ll = al * bl, lh = al * bh, hl = ah * bl, hh = ah * bh;
  VU mid = (lh & m) + (hl & m) + (ll >> 32);
  VU lo = (ll & m) | (mid << 32);
  VU hi = hh + (lh >> 32) + (hl >> 32) + (mid >> 32);
  return qp_reduce(hi, lo);
}

inline VU qp_square(VU a) {
  VU m = (VU)(QP_EPS);
  VU al = a & m, ah = a >> 32;
  VU ll = al * al, lh = al * ah, hh = ah * ah;
  VU mid = ((lh & m) << 1) + (ll >> 32);
  VU lo = (ll & m) | (mid << 32);
  VU hi = hh + ((lh >> 32) << 1) + (mid >> 32);
  return qp_reduce(hi, lo);
}

inline VU qp_sbox(VU x) {
  VU x2 = qp_square(x);
  VU x4 = qp_square(x2);
  return qp_mul(qp_mul(x4, x2), x);
}

inline VU qp_canon(VU x) { return x + QP_EPS_IF(x > (VU)(QP_P - 1UL)); }

inline void qp_m4(VU* x) {
  VU t01 = qp_add(x[0], x[1]);
  VU t23 = qp_add(x[2], x[3]);
  VU t0123 = qp_add(t01, t23);
  VU t01123 = qp_add(t0123, x[1]);
  VU t01233 = qp_add(t0123, x[3]);
  VU y3 = qp_add(t01233, qp_add(x[0], x[0]));
  VU y1 = qp_add(t01123, qp_add(x[2], x[2]));
  x[0] = qp_add(t01123, t01);
  x[2] = qp_add(t01233, t23);
  x[1] = y1;
  x[3] = y3;
}

inline void qp_external(VU* s) {
  qp_m4(s);
  qp_m4(s + 4);
  qp_m4(s + 8);
  for (int i = 0; i < 4; ++i) {
    VU c = qp_add(qp_add(s[i], s[4 + i]), s[8 + i]);
    s[i] = qp_add(s[i], c);
    s[4 + i] = qp_add(s[4 + i], c);
    s[8 + i] = qp_add(s[8 + i], c);
  }
}

inline void qp_internal(VU* s) {
  VU sum = s[0];
  for (int i = 1; i < 12; ++i) sum = qp_add(sum, s[i]);
  for (int i = 0; i < 12; ++i) s[i] = qp_add(qp_mul((VU)(QP_MDS_DIAG[i]), s[i]), sum);
}

inline void qp_permute(VU* s) {
  qp_external(s);
  for (int r = 0; r < 4; ++r) {
    for (int i = 0; i < 12; ++i) s[i] = qp_sbox(qp_add(s[i], (VU)(QP_RC_INITIAL[12 * r + i])));
    qp_external(s);
  }
  for (int r = 0; r < 22; ++r) {
    s[0] = qp_sbox(qp_add(s[0], (VU)(QP_RC_INTERNAL[r])));
    qp_internal(s);
  }
  for (int r = 0; r < 4; ++r) {
    for (int i = 0; i < 12; ++i) s[i] = qp_sbox(qp_add(s[i], (VU)(QP_RC_TERMINAL[12 * r + i])));
    qp_external(s);
  }
}

// Big-endian view of one canonical output element: hash bytes 8e..8e+7.
inline ulong qp_bswap64(ulong v) {
  return ((v & 0xffUL) << 56) | ((v & 0xff00UL) << 40) | ((v & 0xff0000UL) << 24) | ((v & 0xff000000UL) << 8) |
         ((v >> 8) & 0xff000000UL) | ((v >> 24) & 0xff0000UL) | ((v >> 40) & 0xff00UL) | (v >> 56);
}

inline uint qp_bswap32(uint w) { return (w >> 24) | ((w >> 8) & 0xff00u) | ((w << 8) & 0xff0000u) | (w << 24); }

inline ulong qp_target_elem(__global const uint* target, int e) {
  return ((ulong)target[15 - 2 * e] << 32) | (ulong)target[14 - 2 * e];
}

// -1 below, 0 equal, 1 above the target over elements e0..e0+3.
inline int qp_cmp4(const ulong* h, __global const uint* target, int e0) {
  for (int e = 0; e < 4; ++e) {
    ulong t = qp_target_elem(target, e0 + e);
    if (h[e] != t) return h[e] < t ? -1 : 1;
  }
  return 0;
}


// Big-endian views of elements 0..3 of every lane (hash bytes 8e..8e+7).
inline void qp_squeeze(const VU* s, ulong out[QP_LANES][4]) {
  for (int e = 0; e < 4; ++e) {
    ulong lanes[QP_LANES];
    QP_VSTORE(qp_canon(s[e]), 0, lanes);
    for (int k = 0; k < QP_LANES; ++k) out[k][e] = qp_bswap64(lanes[k]);
  }
}

__kernel __attribute__((reqd_work_group_size(QP_LOCAL_SIZE, 1, 1)))
void mining_main(__global uint* results, __global const ulong* midstate, __global const uint* start,
                 __global const uint* target, __global const uint* dispatch) {
  const uint count = dispatch[2];
  // Every QP_LANES-th work item takes the QP_LANES nonces from its own id on, so
  // that the working items spread evenly over all work groups (and threads).
  const uint first = (uint)get_global_id(0);
  if (first % QP_LANES != 0 || first >= count) return;

  // start + first + k over the low 256 bits; the host keeps the launch inside them.
  uint nonce[QP_LANES][8];
  for (int k = 0; k < QP_LANES; ++k) {
    ulong carry = (ulong)first + (ulong)k;
    for (int w = 0; w < 8; ++w) {
      ulong v = (ulong)start[w] + carry;
      nonce[k][w] = (uint)v;
      carry = v >> 32;
    }
  }

  // Element i absorbs nonce bytes 32+4i..35+4i little-endian: device word 7-i byte-swapped.
  VU s[12];
  for (int i = 0; i < 8; ++i) {
    ulong words[QP_LANES];
    for (int k = 0; k < QP_LANES; ++k) words[k] = (ulong)qp_bswap32(nonce[k][7 - i]);
    s[i] = qp_add((VU)(midstate[i]), QP_VLOAD(0, words));
  }
  for (int i = 8; i < 12; ++i) s[i] = (VU)(midstate[i]);
  qp_permute(s);
  s[0] = qp_add(s[0], (VU)(1UL));
  s[1] = qp_add(s[1], (VU)(1UL));
  qp_permute(s);

  ulong lo[QP_LANES][4];
  qp_squeeze(s, lo);
  int verdict[QP_LANES];
  int pending = 0;
  for (int k = 0; k < QP_LANES; ++k) {
    verdict[k] = (first + (uint)k < count) ? qp_cmp4(lo[k], target, 0) : 1;
    pending |= verdict[k] <= 0;
  }
  if (!pending) return;  // the usual case: every lane rejected on its first 32 bytes
  qp_permute(s);
  ulong hi[QP_LANES][4];
  qp_squeeze(s, hi);

  // Lanes run in nonce order: the first share is this work item's lowest.
  for (int k = 0; k < QP_LANES; ++k) {
    if (verdict[k] > 0) continue;
    if (verdict[k] == 0 && qp_cmp4(hi[k], target, 4) >= 0) continue;
    const uint flag = 0xffffffffu - (first + (uint)k);
    if (((volatile __global uint*)results)[0] < flag) atomic_max((volatile __global uint*)&results[0], flag);
    if (count == 1u) {
      for (int w = 0; w < 16; ++w) results[1 + w] = (w < 8) ? nonce[k][w] : start[w];
      for (int e = 0; e < 4; ++e) {
        results[17 + 15 - 2 * e] = (uint)(lo[k][e] >> 32);
        results[17 + 14 - 2 * e] = (uint)lo[k][e];
        results[17 + 7 - 2 * e] = (uint)(hi[k][e] >> 32);
        results[17 + 6 - 2 * e] = (uint)hi[k][e];
      }
    }
    return;
  }
}
