/*
 * Tests BuildToneLut, which fills d.toneLut from d.toneLevel. Level 0 gives the identity, levels
 * 1230, 2050, 2870 and 4096 reproduce ToneCurve1 to ToneCurve4, levels between them blend, and
 * levels past 4096 extend the last segment with results clamped at 255. The stored curves
 * themselves are checked as well.
 */
#include "codec/camera/pipeline/tone_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/camera/pipeline/camera_fixture.h"

namespace norvex {
namespace {

using testing::StepDecoder;

// The returned pointer is into d, so the next call rebuilds the table it points at.
const uint8_t* Lut(QJPGDecoder& d, uint32_t level) {
  d.toneLevel = level;
  BuildToneLut(&d);
  return d.toneLut;
}

TEST(ToneCurve, FixedPointsAreTheCurves) {
  QJPGDecoder d = StepDecoder(2, 2);
  const uint8_t* lut = Lut(d, 0);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(lut[i], i);
  const struct {
    uint32_t level;
    const uint8_t* curve;
  } points[] = {{1230, ToneCurve1}, {2050, ToneCurve2}, {2870, ToneCurve3}, {4096, ToneCurve4}};
  for (const auto& p : points) EXPECT_EQ(std::memcmp(Lut(d, p.level), p.curve, 256), 0) << p.level;
}

TEST(ToneCurve, StoredCurvesAreMonotone) {
  for (const uint8_t* c : {ToneCurve1, ToneCurve2, ToneCurve3, ToneCurve4}) {
    EXPECT_EQ(c[0], 0);
    EXPECT_EQ(c[255], 255);
    for (int i = 1; i < 256; ++i) ASSERT_LE(c[i - 1], c[i]) << i;
  }
  // The last curve is the piecewise-linear one through six points, rounded half up.
  const int x[] = {0, 50, 75, 100, 150, 255}, y[] = {0, 125, 173, 200, 229, 255};
  for (int i = 0; i < 256; ++i) {
    int s = 0;
    while (i > x[s + 1]) ++s;
    const int num = y[s] * (x[s + 1] - x[s]) + (y[s + 1] - y[s]) * (i - x[s]), den = x[s + 1] - x[s];
    // For i = 60: s = 1, num = 125 * 25 + 48 * 10 = 3605, den = 25, and (7210 + 25) / 50 = 144.
    EXPECT_EQ(ToneCurve4[i], (2 * num + den) / (2 * den)) << i;
  }
}

TEST(ToneCurve, BlendedLevels) {
  const struct {
    uint32_t level;
    uint8_t at[6];
  } cases[] = {
      {615, {1, 24, 82, 147, 207, 255}},   {1640, {2, 32, 114, 180, 225, 255}}, {2460, {2, 33, 132, 199, 231, 255}},
      {3483, {3, 37, 144, 210, 237, 255}}, {5000, {4, 44, 165, 226, 243, 255}},  // above 4096 the last segment
                                                                                 // continues
  };
  // These six inputs, spread from the low end to 255, are the only entries checked at each blended
  // level.
  const int index[6] = {1, 16, 64, 128, 192, 255};
  QJPGDecoder d = StepDecoder(2, 2);
  for (const auto& c : cases) {
    const uint8_t* lut = Lut(d, c.level);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(lut[index[k]], c.at[k]) << c.level << " at " << index[k];
  }
}

// Far levels blend past 255: the entries saturate instead of wrapping to black.
TEST(ToneCurve, FarLevelsSaturate) {
  QJPGDecoder d = StepDecoder(2, 2);
  const uint8_t* lut = Lut(d, 6000);
  EXPECT_EQ(lut[192], 247);
  EXPECT_EQ(lut[249], 255);  // 256 before the clamp
  EXPECT_EQ(lut[255], 255);
  lut = Lut(d, 65535);
  EXPECT_EQ(lut[0], 0);
  EXPECT_EQ(lut[1], 53);
  for (int i : {16, 64, 128, 192, 255}) EXPECT_EQ(lut[i], 255) << i;  // 341, 1004, 867, 490, 255 before
}

}  // namespace
}  // namespace norvex
