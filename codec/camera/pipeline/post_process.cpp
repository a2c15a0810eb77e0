#include "codec/camera/pipeline/post_process.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "codec/camera/frame/clamp_tables.h"
#include "codec/camera/frame/qjpg_tables.h"
#include "codec/camera/pipeline/x86/post_process_simd.h"
#include "codec/core/cpu_features.h"
#include "codec/core/level_stretch.h"

namespace norvex {

namespace {

// Thresholds above this can leave the black point above 255 or find none.
constexpr uint32_t kMaxLevelThreshold = 2028;

// The smallest level whose cumulative share (in 1/2048 of n) reaches t, one lower when it reaches t + 20.
int BlackLevel(const uint32_t* counts, uint64_t n, uint32_t t) {
  uint64_t cumulative = 0, fraction = 0;
  int k = 0;
  for (; k < 256; ++k) {
    cumulative += counts[k];
    fraction = cumulative * 2048 / n;
    if (fraction >= t) break;
  }
  return fraction >= uint64_t{t} + 20 ? k - 1 : k;
}

// f(p, m) over the n pixels from pixel s on of a width x height picture whose rows are stored bottom-up
// when asked, in runs of m pixels at p; the counts and sums do not depend on the pixels' order, so the
// bottom-up rows go as at most three runs: the first row's end, the whole rows between (one block in
// memory) and the last row's start.
template <typename F>
void ForWindow(const uint8_t* picture, uint64_t width, uint64_t height, uint64_t s, uint64_t n, bool bottomUp, F f) {
  if (!bottomUp) {
    f(picture + 3 * s, n);
    return;
  }
  // Picture row y is stored at row height - 1 - y.
  const auto at = [&](uint64_t y, uint64_t x) { return picture + 3 * ((height - 1 - y) * width + x); };
  const uint64_t end = s + n, y0 = s / width, x0 = s - y0 * width, y1 = (end - 1) / width,
                 x1 = end - y1 * width;  // the last row's pixels
  if (y0 == y1) {
    f(at(y0, x0), n);
    return;
  }
  f(at(y0, x0), width - x0);
  if (y1 > y0 + 1) f(at(y1 - 1, 0), (y1 - y0 - 1) * width);
  f(at(y1, 0), x1);
}

// Counts of the window's pixels per channel. The fast form counts alternate pixels apart so that
// neighbouring equal levels do not wait on each other's increments.
void CountLevels(uint32_t (&h)[3][256], const uint8_t* picture, uint64_t width, uint64_t height, uint64_t s, uint64_t n,
                 bool bottomUp, bool fast) {
  std::memset(h, 0, sizeof(h));
  uint32_t odd[3][256] = {};
  ForWindow(picture, width, height, s, n, bottomUp, [&](const uint8_t* p, uint64_t m) {
    uint64_t i = 0;
    if (fast) {
      for (; i + 2 <= m; i += 2, p += 6) {
        ++h[0][p[0]];
        ++h[1][p[1]];
        ++h[2][p[2]];
        ++odd[0][p[3]];
        ++odd[1][p[4]];
        ++odd[2][p[5]];
      }
    }
    for (; i < m; ++i, p += 3) {
      ++h[0][p[0]];
      ++h[1][p[1]];
      ++h[2][p[2]];
    }
  });
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 256; ++k) h[c][k] += odd[c][k];
}

// Per channel, the sum of curve[level] over the window's pixels.
void CurveSums(const PostProcessKernels& kernels, uint64_t (&sums)[3], const uint8_t* picture, uint64_t width,
               uint64_t height, uint64_t s, uint64_t n, bool bottomUp, const uint8_t* curve) {
  sums[0] = sums[1] = sums[2] = 0;
  ForWindow(picture, width, height, s, n, bottomUp,
            [&](const uint8_t* p, uint64_t m) { kernels.curveSumsBGR24(p, m, curve, sums); });
}

bool IsIdentity(const uint8_t* curve) {
  for (int k = 0; k < 256; ++k)
    if (curve[k] != k) return false;
  return true;
}

// Every pixel through the channel curves and the saturation matrix, term by term (the reference).
void SaturatePlain(uint8_t* q, uint64_t N, const uint8_t* clamp, const uint8_t* LB, const uint8_t* LG,
                   const uint8_t* LR) {
  const int32_t* main = QJPGTables.SaturationMain;
  const int32_t* cross = QJPGTables.SaturationCross;
  for (uint64_t i = 0; i < N; ++i, q += 3) {
    const int b = LB[q[0]], g = LG[q[1]], r = LR[q[2]];
    q[0] = clamp[(main[b] + cross[g] + cross[r]) >> 12];
    q[1] = clamp[(cross[b] + main[g] + cross[r]) >> 12];
    q[2] = clamp[(cross[b] + cross[g] + main[r]) >> 12];
  }
}

// The C forms of the family.
void CurvesBGR24C(uint8_t* q, size_t pixels, const uint8_t (*curves)[256]) {
  for (size_t i = 0; i < pixels; ++i, q += 3) {
    q[0] = curves[0][q[0]];
    q[1] = curves[1][q[1]];
    q[2] = curves[2][q[2]];
  }
}

// The matrix terms looked up by the pixel's own bytes, the curves folded into the terms.
void SaturateBGR24C(uint8_t* q, size_t pixels, const uint8_t (*curves)[256]) {
  const uint8_t* clamp = SampleClamp();
  const int32_t* main = QJPGTables.SaturationMain;
  const int32_t* cross = QJPGTables.SaturationCross;
  const uint8_t *LB = curves[0], *LG = curves[1], *LR = curves[2];
  int32_t mainB[256], crossB[256], mainG[256], crossG[256], mainR[256], crossR[256];
  for (int k = 0; k < 256; ++k) {
    mainB[k] = main[LB[k]], crossB[k] = cross[LB[k]];
    mainG[k] = main[LG[k]], crossG[k] = cross[LG[k]];
    mainR[k] = main[LR[k]], crossR[k] = cross[LR[k]];
  }
  for (size_t i = 0; i < pixels; ++i, q += 3) {
    const int b = q[0], g = q[1], r = q[2];
    q[0] = clamp[(mainB[b] + crossG[g] + crossR[r]) >> 12];
    q[1] = clamp[(crossB[b] + mainG[g] + crossR[r]) >> 12];
    q[2] = clamp[(crossB[b] + crossG[g] + mainR[r]) >> 12];
  }
}

void CurveSumsBGR24C(const uint8_t* p, size_t count, const uint8_t* curve, uint64_t* sums) {
  for (size_t i = 0; i < count; ++i, p += 3) {
    sums[0] += curve[p[0]];
    sums[1] += curve[p[1]];
    sums[2] += curve[p[2]];
  }
}

#if defined(__x86_64__)
// A vector form's leading pixels, then the C form for the rest.
template <size_t (*kForm)(uint8_t*, size_t, const uint8_t (*)[256]),
          void (*kC)(uint8_t*, size_t, const uint8_t (*)[256])>
void PixelsThenC(uint8_t* q, size_t pixels, const uint8_t (*curves)[256]) {
  const size_t done = kForm(q, pixels, curves);
  kC(q + 3 * done, pixels - done, curves);
}

template <size_t (*kForm)(const uint8_t*, size_t, const uint8_t*, uint64_t*)>
void SumsThenC(const uint8_t* p, size_t count, const uint8_t* curve, uint64_t* sums) {
  const size_t done = kForm(p, count, curve, sums);
  CurveSumsBGR24C(p + 3 * done, count - done, curve, sums);
}
#endif

void PostProcess(const PostProcessKernels& kernels, QJPGDecoder* decoder, uint8_t* picture, int32_t width,
                 int32_t height, bool bottomUp, bool fast) {
  if (width <= 0 || height <= 0) return;
  const uint64_t N = uint64_t(width) * uint64_t(height);
  const uint64_t n = N / 2;
  if (n == 0) return;
  const uint8_t* clamp = decoder->sampleClamp;
  const uint8_t* tone = decoder->toneLut;

  // The threshold this step uses replaces the frame's.
  const uint32_t t = decoder->autoLevelThreshold > 10 ? decoder->autoLevelThreshold - 10 : 0;
  decoder->autoLevelThreshold = t;
  const bool seekBlackPoint = t != 0 && t <= kMaxLevelThreshold;

  uint64_t mean[3];
  uint32_t(&h)[3][256] = decoder->levelCounts;
  if (fast && !seekBlackPoint) {
    // The curves are the tone curve and the channel sums are those of its levels over the window's
    // pixels: no counts are needed.
    std::memset(h, 0, sizeof(h));
    uint64_t sums[3];
    CurveSums(kernels, sums, picture, uint64_t(width), uint64_t(height), N / 12, n, bottomUp, tone);
    for (int c = 0; c < 3; ++c) {
      std::memcpy(decoder->channelCurves[c], tone, 256);
      decoder->levelSums[c] = sums[c];
      mean[c] = ((sums[c] * 32) / n + 16) >> 5;
    }
  } else {
    // 1. Level counts of the n pixels from pixel N/12 on.
    CountLevels(h, picture, uint64_t(width), uint64_t(height), N / 12, n, bottomUp, fast);

    // 2. Tone curves and the counts after them.
    uint32_t toned[3][256] = {};
    for (int c = 0; c < 3; ++c) {
      std::memcpy(decoder->channelCurves[c], tone, 256);
      for (int k = 0; k < 256; ++k) toned[c][tone[k]] += h[c][k];
    }

    // 3. One black point m for all three channels, from the darkest.
    uint8_t levels[256];
    for (int i = 0; i < 256; ++i) levels[i] = static_cast<uint8_t>(i);
    if (seekBlackPoint) {
      int lowest = 255;
      for (int c = 0; c < 3; ++c) lowest = std::min(lowest, BlackLevel(toned[c], n, t));
      const int m = lowest + 1;
      if (m < 255) {
        const int gain = StretchGainUsed(kStretchFullRange / (255 - m));
        if (gain != 0) {
          for (int i = 0; i < 256; ++i) levels[i] = i < m ? 0 : clamp[StretchLevel(i, m, gain)];
          for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 256; ++k) decoder->channelCurves[c][k] = levels[tone[k]];
        }
      }
    }

    // 4. Channel means after tone and levels.
    for (int c = 0; c < 3; ++c) {
      uint32_t after[256] = {};
      for (int j = 0; j < 256; ++j) after[levels[j]] += toned[c][j];
      uint64_t sum = 0;
      for (int j = 1; j < 256; ++j) sum += uint64_t(j) * after[j];
      decoder->levelSums[c] = sum;
      mean[c] = ((sum * 32) / n + 16) >> 5;
    }
  }

  // 5. A green or a blue cast switches the saturation off.
  const uint64_t mB = mean[0], mG = mean[1], mR = mean[2];
  const uint64_t kB = (5 * mB) >> 2, kG = (5 * mG) >> 2, kR = (5 * mR) >> 2;
  if (mG > kR && mG > kB) decoder->colorEnhance = 0;
  if (mB > (13 * kG) / 12 && mB > (13 * kR) / 12) decoder->colorEnhance = 0;

  // 6. Every pixel through the channel curves and, with enhancement, the saturation matrix.
  const uint8_t* LB = decoder->channelCurves[0];
  const uint8_t* LG = decoder->channelCurves[1];
  const uint8_t* LR = decoder->channelCurves[2];
  if (decoder->colorEnhance) {
    if (fast) {
      kernels.saturateBGR24(picture, N, decoder->channelCurves);
    } else {
      SaturatePlain(picture, N, clamp, LB, LG, LR);
    }
  } else if (fast && IsIdentity(LB) && IsIdentity(LG) && IsIdentity(LR)) {
    return;  // no pixel changes
  } else {
    kernels.curvesBGR24(picture, N, decoder->channelCurves);
  }
}

}  // namespace

PostProcessKernels PostProcessKernelsFor(uint32_t features) {
  PostProcessKernels k{CurvesBGR24C, SaturateBGR24C, CurveSumsBGR24C};
#if defined(__x86_64__)
  if (features & kCpuAvx512) {
    k = {PixelsThenC<CurvesBGR24Avx512, CurvesBGR24C>, PixelsThenC<SaturateBGR24Avx512, SaturateBGR24C>,
         SumsThenC<CurveSumsBGR24Avx512>};
  }
#endif
  (void)features;
  return k;
}

PostProcessKernels PostProcessDsp = {CurvesBGR24C, SaturateBGR24C, CurveSumsBGR24C};

void InitPostProcessKernels() { PostProcessDsp = PostProcessKernelsFor(CpuFeatures()); }

void PostProcessBGR24(QJPGDecoder* decoder, uint8_t* picture, int32_t width, int32_t height) {
  PostProcess(PostProcessDsp, decoder, picture, width, height, false, true);
}

void PostProcessBGR24BottomUp(QJPGDecoder* decoder, uint8_t* picture, int32_t width, int32_t height) {
  PostProcess(PostProcessDsp, decoder, picture, width, height, true, true);
}

void PostProcessBGR24With(const PostProcessKernels& kernels, QJPGDecoder* decoder, uint8_t* picture, int32_t width,
                          int32_t height) {
  PostProcess(kernels, decoder, picture, width, height, false, true);
}

void PostProcessBGR24Plain(QJPGDecoder* decoder, uint8_t* picture, int32_t width, int32_t height) {
  PostProcess(PostProcessKernelsFor(0), decoder, picture, width, height, false, false);
}

}  // namespace norvex
