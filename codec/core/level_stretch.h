// Level stretches of the auto-levels steps, in 11-bit fixed point (a gain of 2048 leaves levels as they
// are): the camera's post-processing and YUY2 levels and the still-image chain share the rule.
#pragma once

#include <algorithm>
#include <cstdint>

namespace norvex {

constexpr int kStretchShift = 11;
constexpr int32_t kStretchOne = 1 << kStretchShift;       // a gain of 1
constexpr int32_t kStretchHalf = kStretchOne / 2;         // rounds a stretched level to nearest
constexpr int32_t kStretchMaxGain = 2 * kStretchOne;      // greater gains are taken as 2
constexpr int32_t kStretchGainLimit = 3 * kStretchOne;    // past 3 the levels are left as they are
constexpr int32_t kStretchFullRange = 255 * kStretchOne;  // over a span: the gain onto 0..255

// The gain a stretch uses: 0 (no stretch) past the limit, else at most the greatest gain.
constexpr int32_t StretchGainUsed(int32_t gain) {
  return gain > kStretchGainLimit ? 0 : std::min(gain, kStretchMaxGain);
}

// Level i stretched from the black point `low` by `gain`, rounded, before the clamp.
constexpr int64_t StretchLevel(int64_t i, int64_t low, int64_t gain) {
  return ((i - low) * gain + kStretchHalf) >> kStretchShift;
}

}  // namespace norvex
