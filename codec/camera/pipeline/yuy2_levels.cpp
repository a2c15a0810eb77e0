#include "codec/camera/pipeline/yuy2_levels.h"

#include <cstddef>
#include <cstring>

#include "codec/core/level_stretch.h"

namespace norvex {

namespace {
// Thresholds above this can find a black point of 255 (a zero divisor) or none at all.
constexpr uint32_t kMaxLevelThreshold = 2028;
}  // namespace

void AutoLevelsYUY2(QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return;
  const size_t n = size_t(width) * size_t(height);
  const size_t bytes = 2 * n;
  uint32_t* counts = decoder->levelCounts[0];
  std::memset(counts, 0, sizeof(decoder->levelCounts[0]));
  for (size_t i = 0; i < bytes; i += 2) ++counts[src[i]];

  const uint32_t t = decoder->autoLevelThreshold;
  auto copy = [&] {
    if (dst != src) std::memcpy(dst, src, bytes);
  };
  if (t == 0 || t > kMaxLevelThreshold) return copy();

  int k = 0;
  uint64_t cumulative = 0, fraction = 0;
  for (; k < 256; ++k) {
    cumulative += counts[k];
    fraction = cumulative * 2048 / n;
    if (fraction >= t) break;
  }
  const int black = fraction >= uint64_t{t} + 20 ? k - 1 : k;  // up to 254 for these thresholds
  // The span counts one level more than the other stretches: 256 levels onto 0..255 at gain 1.
  const int gain = StretchGainUsed(256 * kStretchOne / (255 - black));
  if (gain == 0) return copy();

  const uint8_t* clamp = decoder->sampleClamp;
  uint8_t curve[256];
  for (int i = 0; i < 256; ++i) curve[i] = i <= black + 1 ? 0 : clamp[StretchLevel(i, black + 1, gain)];
  for (size_t i = 0; i < bytes; i += 2) {
    dst[i] = curve[src[i]];
    dst[i + 1] = src[i + 1];
  }
}

}  // namespace norvex
