#include "codec/core/inverse_dct.h"

#include "codec/core/jpeg_tables.h"

namespace norvex {

namespace {

// Corrupt input can push the 32-bit sums past their range; they wrap as the 32-bit lanes of the vector
// form do. Each value is formed in 64 bits and reduced to 32 before any shift.
inline int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// One 8-point butterfly in 9-bit fixed point on x[0], x[step], ..., x[7 * step], in place. The column
// pass runs with every constant times 4 (K = 4), the row pass with the constants as they are (K = 1).
template <int64_t K>
inline void Idct8(int32_t* x, int step) {
  const int64_t x0 = x[0], x1 = x[step], x2 = x[2 * step], x3 = x[3 * step];
  const int64_t x4 = x[4 * step], x5 = x[5 * step], x6 = x[6 * step], x7 = x[7 * step];
  const int64_t a0 = Wrap(Wrap(K * x0 + K * x4) * int64_t{362}) >> 9;
  const int64_t a1 = Wrap(Wrap(K * x0 - K * x4) * int64_t{362}) >> 9;
  const int64_t a2 = Wrap(K * 473 * x2 + K * 196 * x6) >> 9;
  const int64_t a3 = Wrap(K * 196 * x2 - K * 473 * x6) >> 9;
  const int64_t b0 = Wrap(K * 502 * x1 + K * 100 * x7) >> 9;
  const int64_t b1 = Wrap(K * 100 * x1 - K * 502 * x7) >> 9;
  const int64_t b2 = Wrap(K * 426 * x3 + K * 284 * x5) >> 9;
  const int64_t b3 = Wrap(K * 426 * x5 - K * 284 * x3) >> 9;
  const int64_t e0 = Wrap(a0 + a2), e1 = Wrap(a1 + a3), e2 = Wrap(a1 - a3), e3 = Wrap(a0 - a2);
  const int64_t d02 = Wrap(b0 - b2), d13 = Wrap(b1 - b3), s02 = Wrap(b0 + b2), s13 = Wrap(b1 + b3);
  const int64_t m = Wrap(Wrap(d02 - d13) * int64_t{362}) >> 9;
  const int64_t n = Wrap(Wrap(d02 + d13) * int64_t{362}) >> 9;
  x[0] = Wrap(e0 + s02);
  x[step] = Wrap(e1 + n);
  x[2 * step] = Wrap(e2 + m);
  x[3 * step] = Wrap(e3 + s13);
  x[4 * step] = Wrap(e3 - s13);
  x[5 * step] = Wrap(e2 - m);
  x[6 * step] = Wrap(e1 - n);
  x[7 * step] = Wrap(e0 - s02);
}

}  // namespace

void InverseDct8x8Plain(const int32_t in[64], int32_t out[64]) {
  for (int i = 0; i < 64; ++i) out[i] = in[i];
  for (int j = 0; j < 8; ++j) Idct8<4>(out + j, 8);
  for (int r = 0; r < 8; ++r) Idct8<1>(out + 8 * r, 1);
  // The two passes carry a gain of 16: round half away from zero, then level-shift.
  for (int i = 0; i < 64; ++i) {
    const int32_t v = out[i];
    out[i] = Wrap(v < 0 ? int64_t{v} - 8 : int64_t{v} + 8) / 16 + 128;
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
