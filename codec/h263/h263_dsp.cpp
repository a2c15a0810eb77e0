/*
 * Provides the C forms of the prediction, dead-zone and prefilter kernels and assembles the
 * H263Kernels table. kH263C lists the portable forms. On x86-64, H263KernelsFor first swaps in
 * SSE2 forms and then AVX2 forms, depending on the feature bits it is given. InitH263Kernels
 * stores that result in the global H263Dsp, which holds the C forms until it runs.
 */
#include "codec/h263/h263_dsp.h"

#include <cstring>

#include "codec/core/cpu_features.h"
#include "codec/h263/h263_forward_dct.h"
#include "codec/h263/h263_motion.h"
#include "codec/h263/h263_reconstruct.h"
#include "codec/h263/x86/h263_x86.h"

namespace norvex::h263 {

void PredictBlockC(const uint8_t* src, int32_t stride, int32_t hx, int32_t hy, int32_t n, uint8_t* dst,
                   int32_t dstStride) {
  // With a half-pel flag set, the kernel reads column n and row n of src as well.
  for (int r = 0; r < n; ++r) {
    const uint8_t* a = src + r * stride;
    const uint8_t* b = a + stride;
    uint8_t* o = dst + r * dstStride;
    if (!hx && !hy) {
      std::memcpy(o, a, static_cast<size_t>(n));
    } else if (hx && !hy) {
      // Averages round up: 10 and 13 give (10 + 13 + 1) >> 1 = 12.
      for (int c = 0; c < n; ++c) o[c] = static_cast<uint8_t>((a[c] + a[c + 1] + 1) >> 1);
    } else if (!hx) {
      for (int c = 0; c < n; ++c) o[c] = static_cast<uint8_t>((a[c] + b[c] + 1) >> 1);
    } else {
      for (int c = 0; c < n; ++c) o[c] = static_cast<uint8_t>((a[c] + a[c + 1] + b[c] + b[c + 1] + 2) >> 2);
    }
  }
}

uint64_t LiveCoefficientsC(const int32_t coef[64], uint32_t limit) {
  uint64_t live = 0;
  // As unsigned, coef + limit exceeds 2 limit exactly when coef > limit or coef < -limit. With
  // limit 4: 5 gives 9 > 8 and sets the bit. -5 wraps to 4294967295 and sets it. -4 gives 0 and 4
  // gives 8, so neither sets it.
  for (int n = 0; n < 64; ++n) live |= uint64_t{static_cast<uint32_t>(coef[n]) + limit > 2 * limit} << n;
  return live;
}

void PrefilterRowC(const uint8_t* p, uint8_t* row, int32_t width) {
  // Pixels 0 and width − 1 are left to the caller. A flat row stays flat: (128 + 768 + 128 + 4) >>
  // 3 = 128. The values 100, 100, 108 give 812 >> 3 = 101.
  for (int32_t x = 1; x < width - 1; ++x) row[x] = static_cast<uint8_t>((p[x - 1] + 6 * p[x] + p[x + 1] + 4) >> 3);
}

constexpr H263Kernels kH263C = {Sad16,
                                HalfPelSad16,
                                H263ForwardDct,
                                H263ForwardDctDiff,
                                PredictBlockC,
                                LiveCoefficientsC,
                                PrefilterRowC,
                                BgrRowsC,
                                ReconstructInterResidual,
                                Deviation16C,
                                HalfPelSads16C,
                                Sad16NeighboursC,
                                H263ForwardDctHalf,
                                H263ForwardDctHalfDiff};

H263Kernels H263KernelsFor(uint32_t features) {
  // Starting from the C table means any entry with no faster form for the given bits keeps its C
  // form.
  H263Kernels k = kH263C;
#if defined(__x86_64__)
  if (features & kCpuSse2) {
    k.sad16 = Sad16Sse2;
    k.halfPelSad16 = HalfPelSad16Sse2;
    k.predictBlock = PredictBlockSse2;
    k.liveCoefficients = LiveCoefficientsSse2;
    k.prefilterRow = PrefilterRowSse2;
    k.reconstructInter = ReconstructInterResidualSse2;
    k.deviation16 = Deviation16Sse2;
    k.halfPelSads16 = HalfPelSads16Sse2;
    k.sad16Neighbours = Sad16NeighboursSse2;
  }
  // This block runs after SSE2, so where both bits are set the AVX2 form replaces the SSE2 one for
  // the shared entries. With only AVX2 set, entries such as predictBlock and halfPelSad16 stay C.
  if (features & kCpuAvx2) {
    k.forwardDct = H263ForwardDctAvx2;
    k.forwardDctDiff = H263ForwardDctDiffAvx2;
    k.bgrRows = BgrRowsAvx2;
    k.forwardDctHalf = H263ForwardDctHalfAvx2;
    k.forwardDctHalfDiff = H263ForwardDctHalfDiffAvx2;
    k.sad16 = Sad16Avx2;
    k.sad16Neighbours = Sad16NeighboursAvx2;
    k.halfPelSads16 = HalfPelSads16Avx2;
    k.liveCoefficients = LiveCoefficientsAvx2;
    k.prefilterRow = PrefilterRowAvx2;
  }
#endif
  (void)features;
  return k;
}

H263Kernels H263Dsp = kH263C;

// Replaces the whole table at once with the forms for this processor.
void InitH263Kernels() { H263Dsp = H263KernelsFor(CpuFeatures()); }

}  // namespace norvex::h263
