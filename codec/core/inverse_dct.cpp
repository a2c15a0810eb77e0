#include "codec/core/inverse_dct.h"

#include "codec/core/cpu_features.h"
#include "codec/core/jpeg_tables.h"
#include "codec/core/x86/block_store_x86.h"
#include "codec/core/x86/inverse_dct_x86.h"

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

void InverseDct8x8C(const int32_t in[64], int32_t out[64]) {
  for (int i = 0; i < 64; ++i) out[i] = in[i];
  for (int j = 0; j < 8; ++j) Idct8<4>(out + j, 8);
  for (int r = 0; r < 8; ++r) Idct8<1>(out + 8 * r, 1);
  // The two passes carry a gain of 16: round half away from zero, then level-shift.
  for (int i = 0; i < 64; ++i) {
    const int32_t v = out[i];
    out[i] = Wrap(v < 0 ? int64_t{v} - 8 : int64_t{v} + 8) / 16 + 128;
  }
}

void InverseDctStore8x8C(const int32_t in[64], uint8_t* out, size_t stride) {
  int32_t block[64];
  InverseDct8x8C(in, block);
  for (int i = 0; i < 8; ++i, out += stride) {
    for (int j = 0; j < 8; ++j) {
      const int32_t v = block[8 * i + j];
      out[j] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
  }
}

void InverseDctStore8x8PairC(const int32_t a[64], uint8_t* outA, size_t strideA, const int32_t b[64], uint8_t* outB,
                             size_t strideB) {
  InverseDctStore8x8C(a, outA, strideA);
  InverseDctStore8x8C(b, outB, strideB);
}

bool InverseDct16Fits(const int32_t in[64]) {
  uint32_t sum = 0;
  for (int i = 0; i < 64; ++i) {
    const uint32_t v = static_cast<uint32_t>(in[i]);
    const uint32_t magnitude = in[i] < 0 ? 0u - v : v;
    if (magnitude > uint32_t{kInverseDct16Limit}) return false;
    sum += magnitude;
  }
  return sum <= uint32_t{kInverseDct16Limit};
}

#if defined(__x86_64__)
namespace {
// The transform of the tier, then the saturating-pack store.
template <InverseDctForm kForm>
void InverseDctStore8x8Packed(const int32_t in[64], uint8_t* out, size_t stride) {
  int32_t block[64];
  kForm(in, block);
  Store8x8Sse2(block, out, stride);
}

template <InverseDctStoreForm kStore>
void InverseDctStore8x8Twice(const int32_t a[64], uint8_t* outA, size_t strideA, const int32_t b[64], uint8_t* outB,
                             size_t strideB) {
  kStore(a, outA, strideA);
  kStore(b, outB, strideB);
}
}  // namespace
#endif

InverseDctKernels InverseDctKernelsFor(uint32_t features) {
  InverseDctKernels k{InverseDct8x8C, InverseDctStore8x8C, InverseDctStore8x8PairC, InverseDctStore8x8PairC};
#if defined(__x86_64__)
  if (features & kCpuSse2) {
    k.inverseDctStore8x8 = InverseDctStore8x8Packed<InverseDct8x8C>;
    k.inverseDctStore8x8Pair = InverseDctStore8x8Twice<InverseDctStore8x8Packed<InverseDct8x8C>>;
    k.inverseDctStore8x8PairCorner = k.inverseDctStore8x8Pair;
  }
  if (features & kCpuAvx2) {
    k = {InverseDct8x8Avx2, InverseDctStore8x8Packed<InverseDct8x8Avx2>, InverseDctStore8x8PairAvx2,
         InverseDctStore8x8PairCornerAvx2};
  }
#endif
  (void)features;
  return k;
}

InverseDctKernels InverseDctDsp = {InverseDct8x8C, InverseDctStore8x8C, InverseDctStore8x8PairC,
                                   InverseDctStore8x8PairC};

void InitInverseDctKernels() { InverseDctDsp = InverseDctKernelsFor(CpuFeatures()); }

void InverseDct8x8(const int32_t in[64], int32_t out[64]) { InverseDctDsp.inverseDct8x8(in, out); }

}  // namespace norvex
