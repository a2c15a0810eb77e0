#include "codec/camera/pipeline/yuy2_levels.h"

#include <gtest/gtest.h>

#include "tests/camera/pipeline/camera_fixture.h"

namespace norvex {
namespace {

using testing::Bytes;
using testing::StepDecoder;

// 100 x 100 YUY2 whose luma has `dark` samples at darkLevel and the rest at bright; chroma 1..4.
Bytes Picture(int dark, uint8_t darkLevel, uint8_t bright) {
  Bytes p(2 * 100 * 100);
  for (int i = 0; i < 100 * 100; ++i) {
    p[2 * i] = i < dark ? darkLevel : bright;
    p[2 * i + 1] = static_cast<uint8_t>(1 + i % 4);
  }
  return p;
}

Bytes Levels(const Bytes& src, uint32_t threshold) {
  QJPGDecoder d = StepDecoder(100, 100);
  d.autoLevelThreshold = threshold;
  Bytes dst(src.size(), 0xEE);
  AutoLevelsYUY2(&d, dst.data(), src.data(), 100, 100);
  return dst;
}

TEST(AutoLevels, BlackPointAndGain) {
  // (dark samples, dark level, bright level, threshold, dark result, bright result)
  const struct {
    int dark;
    uint8_t level, bright;
    uint32_t t;
    uint8_t darkOut, brightOut;
  } cases[] = {
      {100, 40, 200, 20, 0, 189},     // 1%: black point 40, levels up to 41 black, gain 2438
      {500, 40, 200, 20, 0, 190},     // 5% reaches t + 20: black point 39, gain 2427
      {196, 40, 200, 20, 0, 190},     // share 40/2048 is exactly t + 20: black point 39
      {195, 40, 200, 20, 0, 189},     // share 39/2048: black point 40
      {500, 41, 41, 20, 0, 0},        // one level
      {100, 170, 250, 20, 170, 250},  // black point 170: gain above 3, unchanged
      {100, 169, 250, 20, 0, 160},    // black point 169: gain limited to 2
      {100, 127, 250, 20, 0, 244},    {100, 40, 200, 0, 40, 200},  // threshold 0 copies
      {100, 40, 200, 2029, 40, 200},                               // thresholds above 2028 switch the step off
      {100, 40, 200, 65535, 40, 200},
  };
  for (const auto& c : cases) {
    const Bytes src = Picture(c.dark, c.level, c.bright);
    const Bytes out = Levels(src, c.t);
    EXPECT_EQ(out[0], c.darkOut) << c.dark << " " << int(c.level) << " t " << c.t;
    EXPECT_EQ(out[out.size() - 2], c.brightOut) << c.dark << " " << int(c.level) << " t " << c.t;
    for (size_t i = 1; i < out.size(); i += 2) ASSERT_EQ(out[i], src[i]);
  }
}

TEST(AutoLevels, InPlace) {
  Bytes img = Picture(100, 40, 200);
  QJPGDecoder d = StepDecoder(100, 100);
  d.autoLevelThreshold = 20;
  AutoLevelsYUY2(&d, img.data(), img.data(), 100, 100);
  EXPECT_EQ(img, Levels(Picture(100, 40, 200), 20));
}

}  // namespace
}  // namespace norvex
