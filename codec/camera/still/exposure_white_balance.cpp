/*
 * Builds one level table per BGR channel and applies it to the picture. The table applies gamma,
 * then an exposure stretch from the green and red histograms after gamma, then white-balance gains
 * unless a colour-cast test clears saturationEnable. It also fills c->histograms,
 * c->channelTables, c->channelSums and c->lumaMean, which later steps read.
 */
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "codec/camera/still/still_steps.h"
#include "codec/core/level_stretch.h"

namespace norvex::still {

namespace {

// The first level from the bottom (or the top) at which the running count reaches 32/2048 of n,
// moved one level outward when it reaches 52/2048 there.
int32_t LowPoint(const uint64_t* t, uint64_t n) {
  // With n = 2048, the walk stops at the first level where 32 pixels have gathered, and returns
  // one level lower if 52 or more have by then.
  int32_t lo = -1;
  uint64_t acc = 0;
  do acc += t[++lo];
  while (acc * 2048 / n < 32 && lo < 255);
  return acc * 2048 / n >= 52 ? lo - 1 : lo;
}
int32_t HighPoint(const uint64_t* t, uint64_t n) {
  int32_t hi = 256;
  uint64_t acc = 0;
  do acc += t[--hi];
  while (acc * 2048 / n < 32 && hi > 0);
  return acc * 2048 / n >= 52 ? hi + 1 : hi;
}

// A gain in 20-bit fixed point held to 0.5..2.0; a channel whose sum is 0 takes 0.5.
uint32_t FixedGain(double g, uint64_t sum) {
  // Here 1.0 is 1048576, so 524288..2097152 is 0.5..2.0. For example, g = 1.25 gives 1310720.
  if (sum == 0) return 524288;
  const double f = std::trunc(g * 1048576.0);
  return f < 524288.0 ? 524288u : f > 2097152.0 ? 2097152u : static_cast<uint32_t>(f);
}

// For example, sum 330 over n 100 gives (105 + 16) >> 5 = 3.
inline uint64_t RoundedMean(uint64_t sum, uint64_t n) { return ((sum * 32) / n + 16) >> 5; }

}  // namespace

void WhiteBalanceGains(uint32_t sceneFlag, uint64_t lumaSum, const uint64_t sums[3], uint32_t gains[3]) {
  // Blue in double, green and red in single precision.
  const uint64_t SB = sums[0], SG = sums[1], SR = sums[2];
  const float lumaSumf = static_cast<float>(lumaSum), SGf = static_cast<float>(SG), SRf = static_cast<float>(SR);
  // A channel equal to the luma sum gets gain 1.0. A zero sum gives 0 here, which FixedGain raises
  // to 0.5.
  double gB = SB != 0 ? static_cast<double>(lumaSum) / static_cast<double>(SB) : 0.0;
  float gG = SG != 0 ? lumaSumf / SGf : 0.0f;
  const float gR = SR != 0 ? lumaSumf / SRf : 0.0f;
  if (sceneFlag == 0) {
    // Without the scene flag, blue and green gains below 1 move halfway to 1, so 0.6 becomes 0.8;
    // red is never moved.
    if (gB < 1) gB = (gB + 1) * 0.5;
    if (gG < 1) gG = (gG + 1.0f) * 0.5f;
  }
  gains[0] = FixedGain(gB, SB);
  gains[1] = FixedGain(gG, SG);
  gains[2] = FixedGain(gR, SR);
}

void GammaExposureWhiteBalance(PipelineContext* c, uint8_t* picture) {
  const uint64_t n = uint64_t(c->width) * c->height;
  if (n == 0) return;
  const uint8_t* gamma = c->gammaCurve;
  std::memset(c->histograms, 0, sizeof c->histograms);
  for (uint64_t i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k) ++c->histograms[k][picture[3 * i + k]];

  uint8_t(&L)[3][256] = c->channelTables;
  uint64_t tone[3][256] = {};
  for (int k = 0; k < 3; ++k) {
    for (int i = 0; i < 256; ++i) {
      // At gammaLevel 2048 the table starts as identity, yet tone still counts every histogram
      // through gamma.
      L[k][i] = c->gammaLevel == 2048 ? static_cast<uint8_t>(i) : gamma[i];
      tone[k][gamma[i]] += c->histograms[k][i];
    }
  }

  // Exposure map from the green and red tone histograms.
  uint8_t E[256];
  for (int i = 0; i < 256; ++i) E[i] = static_cast<uint8_t>(i);
  if (c->autoLevels != 0) {
    const int64_t low = std::min(LowPoint(tone[1], n), LowPoint(tone[2], n)) + 1;
    int64_t high = std::max(HighPoint(tone[1], n), HighPoint(tone[2], n)) + 1;
    // Narrow pictures move the top cut halfway toward 255: 200 becomes (200 + 255) >> 1 = 227.
    if (c->width < 640) high = (high + 255) >> 1;
    if (low != high) {
      const int32_t S = StretchGainUsed(int32_t(kStretchFullRange / (high - low)));
      if (S != 0) {
        for (int64_t i = 0; i < 256; ++i) E[i] = i < low ? 0 : ClampSample(c, StretchLevel(i, low, S));
      }
    }
  }
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 256; ++i) L[k][i] = E[L[k][i]];

  uint64_t mapped[3][256] = {};
  // Passing the tone histograms through E makes the sums below describe the picture after
  // exposure.
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 256; ++i) mapped[k][E[i]] += tone[k][i];
  for (int k = 0; k < 3; ++k) {
    c->channelSums[k] = 0;
    for (int i = 0; i < 256; ++i) c->channelSums[k] += uint64_t(i) * mapped[k][i];
  }
  const uint64_t SB = c->channelSums[0], SG = c->channelSums[1], SR = c->channelSums[2];
  const float SGf = static_cast<float>(SG), SRf = static_cast<float>(SR);
  const uint64_t lumaSum = static_cast<uint64_t>(0.1 * static_cast<double>(SB) + 0.6 * static_cast<double>(SGf) +
                                                 0.3 * static_cast<double>(SRf));
  c->lumaMean = static_cast<uint32_t>(RoundedMean(lumaSum, n));
  const int64_t mB = RoundedMean(SB, n), mG = RoundedMean(SG, n), mR = RoundedMean(SR, n);

  // Colour-cast tests.
  if (c->sceneFlag == 0) {
    // A channel above 1.1 times both others, or 1.1 times one channel below both others, disables
    // saturation. For example, B 100, G 120, R 115 gives kB = 110, which is below both.
    const int64_t kB = 22 * mB / 20, kG = 22 * mG / 20, kR = 22 * mR / 20;
    if ((mR > kG && mR > kB) || (mG > kR && mG > kB) || (mB > kR && mB > kG) || (kB < mR && kB < mG) ||
        (kG < mR && kG < mB) || (kR < mG && kR < mB)) {
      c->saturationEnable = 0;
    }
  } else {
    const int64_t kB = (5 * mB) >> 2, kG = (5 * mG) >> 2, kR = (5 * mR) >> 2;
    if ((mG > kR && mG > kB) || (mB > 13 * kG / 12 && mB > 13 * kR / 12)) c->saturationEnable = 0;
  }

  if (c->saturationEnable != 0) {
    uint32_t F[3];
    WhiteBalanceGains(c->sceneFlag, lumaSum, c->channelSums, F);
    for (int k = 0; k < 3; ++k)
      for (int i = 0; i < 256; ++i) L[k][i] = SampleClamp(c)[(uint64_t(L[k][i]) * F[k] + 524288) >> 20];
  }

  for (uint64_t i = 0; i < n; ++i) {
    uint8_t* p = picture + 3 * i;
    p[0] = L[0][p[0]];
    p[1] = L[1][p[1]];
    p[2] = L[2][p[2]];
  }
}

}  // namespace norvex::still
