/*
 * Computes the plain integer forward DCT (columns, then rows, then a rounded division by 8), the
 * divisors the quantisers need and the plain quantiser; the one-pass form chains the two and
 * transposes the result into column order.
 */
#include "codec/jpegenc/forward_dct.h"

#include "codec/core/jpeg_tables.h"

namespace norvex::jpegenc {

namespace {

// One 8-point butterfly on the prepared sums e0..e3 and differences o0..o3, written to x[k * step].
inline void Butterfly(int32_t e0, int32_t e1, int32_t e2, int32_t e3, int32_t o0, int32_t o1, int32_t o2, int32_t o3,
                      int32_t* x, int step) {
  const int32_t p = ((o1 - o2) * 362) >> 9;
  const int32_t q = ((o1 + o2) * 362) >> 9;
  x[0] = ((e0 + e1 + e2 + e3) * 362) >> 9;
  x[4 * step] = ((e0 + e3 - e1 - e2) * 362) >> 9;
  x[2 * step] = ((e0 - e3) * 473 + (e1 - e2) * 196) >> 9;
  x[6 * step] = ((e0 - e3) * 196 - (e1 - e2) * 473) >> 9;
  x[1 * step] = ((o3 + p) * 100 + (o0 + q) * 502) >> 9;
  x[3 * step] = ((o0 - q) * 426 - (o3 - p) * 284) >> 9;
  x[5 * step] = ((o0 - q) * 284 + (o3 - p) * 426) >> 9;
  x[7 * step] = ((o0 + q) * 100 - (o3 + p) * 502) >> 9;
}

}  // namespace

void ForwardDct8x8C(const int32_t in[64], int32_t out[64]) {
  for (int j = 0; j < 8; ++j) {
    const int32_t* c = in + j;
    const int32_t x0 = c[0], x1 = c[8], x2 = c[16], x3 = c[24], x4 = c[32], x5 = c[40], x6 = c[48], x7 = c[56];
    // Column pass: column j's eight samples are scaled by 4, and output k lands at out[j + 8k], so
    // row k holds vertical frequency k.
    Butterfly(4 * (x0 + x7), 4 * (x1 + x6), 4 * (x2 + x5), 4 * (x3 + x4), 4 * (x0 - x7), 4 * (x1 - x6), 4 * (x2 - x5),
              4 * (x3 - x4), out + j, 8);
  }
  for (int r = 0; r < 8; ++r) {
    int32_t* y = out + 8 * r;
    const int32_t y0 = y[0], y1 = y[1], y2 = y[2], y3 = y[3], y4 = y[4], y5 = y[5], y6 = y[6], y7 = y[7];
    // Row pass in place with halved sums and differences; afterwards out[8r + k] is vertical
    // frequency r, horizontal frequency k.
    Butterfly((y0 + y7) >> 1, (y1 + y6) >> 1, (y2 + y5) >> 1, (y3 + y4) >> 1, (y0 - y7) >> 1, (y1 - y6) >> 1,
              (y2 - y5) >> 1, (y3 - y4) >> 1, y, 1);
  }
  // Divide by 8, halves away from zero.
  for (int i = 0; i < 64; ++i) {
    const int32_t v = out[i];
    // C division truncates, so adding or taking 4 first rounds halves away from zero: 12 gives 2,
    // 11 gives 1, -12 gives -2.
    out[i] = (v >= 0 ? v + 4 : v - 4) / 8;
  }
}

void SetQuantDivisors(QuantDivisors& d, const uint8_t naturalTable[64]) {
  for (int i = 0; i < 64; ++i) {
    const int32_t q = naturalTable[i];
    d.q[i] = q;
    d.half[i] = q / 2;
    // Integer ceiling of 2^20 / q; q of 3 gives 349526, and q must not be 0.
    d.reciprocal[i] = ((int32_t{1} << QuantDivisors::kShift) + q - 1) / q;
    d.halfColumns[ColumnIndex(i)] = d.half[i];
    d.reciprocalColumns[ColumnIndex(i)] = d.reciprocal[i];
  }
}

uint64_t QuantiseBlockC(const int32_t coef[64], const QuantDivisors& d, int32_t out[64]) {
  for (int i = 0; i < 64; ++i) {
    const int32_t v = coef[i], q = d.q[i];
    // Example: v 10 and q 4 give 12 / 4 = 3, v -10 gives -3, and q 1 leaves v unchanged.
    out[i] = v > 0 ? (v + q / 2) / q : (v - q / 2) / q;
  }
  uint64_t nonzero = 0;
  // k starts at 1, so bit 0, the DC position, is never set.
  for (int k = 1; k < 64; ++k) nonzero |= static_cast<uint64_t>(out[ZigzagOrder[k]] != 0) << k;
  return nonzero;
}

uint64_t ForwardDctQuantiseC(const int32_t in[64], const QuantDivisors& d, int32_t out[64]) {
  int32_t coef[64], natural[64];
  ForwardDct8x8C(in, coef);
  const uint64_t nonzero = QuantiseBlockC(coef, d, natural);
  // The mask was built in natural order before this transposition, so it still matches
  // QuantiseBlock's.
  for (int i = 0; i < 64; ++i) out[ColumnIndex(i)] = natural[i];
  return nonzero;
}

}  // namespace norvex::jpegenc
