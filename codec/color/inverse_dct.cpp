#include "codec/color/inverse_dct.h"

#include "codec/color/jpeg_tables.h"

namespace norvex {

namespace {

// One 8-point butterfly in 9-bit fixed point on x[0], x[step], ..., x[7 * step], in place. The column
// pass runs with every constant times 4 (K = 4), the row pass with the constants as they are (K = 1).
template <int32_t K>
inline void Idct8(int32_t* x, int step) {
  const int32_t x0 = x[0], x1 = x[step], x2 = x[2 * step], x3 = x[3 * step];
  const int32_t x4 = x[4 * step], x5 = x[5 * step], x6 = x[6 * step], x7 = x[7 * step];
  const int32_t a0 = ((K * x0 + K * x4) * 362) >> 9;
  const int32_t a1 = ((K * x0 - K * x4) * 362) >> 9;
  const int32_t a2 = (K * 473 * x2 + K * 196 * x6) >> 9;
  const int32_t a3 = (K * 196 * x2 - K * 473 * x6) >> 9;
  const int32_t b0 = (K * 502 * x1 + K * 100 * x7) >> 9;
  const int32_t b1 = (K * 100 * x1 - K * 502 * x7) >> 9;
  const int32_t b2 = (K * 426 * x3 + K * 284 * x5) >> 9;
  const int32_t b3 = (K * 426 * x5 - K * 284 * x3) >> 9;
  const int32_t e0 = a0 + a2, e1 = a1 + a3, e2 = a1 - a3, e3 = a0 - a2;
  const int32_t m = (((b0 - b2) - (b1 - b3)) * 362) >> 9;
  const int32_t n = (((b0 - b2) + (b1 - b3)) * 362) >> 9;
  x[0] = e0 + (b0 + b2);
  x[step] = e1 + n;
  x[2 * step] = e2 + m;
  x[3 * step] = e3 + (b1 + b3);
  x[4 * step] = e3 - (b1 + b3);
  x[5 * step] = e2 - m;
  x[6 * step] = e1 - n;
  x[7 * step] = e0 - (b0 + b2);
}

}  // namespace

void InverseDct8x8Plain(const int32_t in[64], int32_t out[64]) {
  for (int i = 0; i < 64; ++i) out[i] = in[i];
  for (int j = 0; j < 8; ++j) Idct8<4>(out + j, 8);
  for (int r = 0; r < 8; ++r) Idct8<1>(out + 8 * r, 1);
  // The two passes carry a gain of 16: round half away from zero, then level-shift.
  for (int i = 0; i < 64; ++i) {
    const int32_t v = out[i];
    out[i] = (v < 0 ? (v - 8) / 16 : (v + 8) / 16) + 128;
  }
}

void InverseDct8x8(const int32_t in[64], int32_t out[64]) {
#if defined(__x86_64__)
  static const bool avx2 = CpuHasAvx2();
  if (avx2) {
    InverseDct8x8Avx2(in, out);
    return;
  }
#endif
  InverseDct8x8Plain(in, out);
}

}  // namespace norvex
