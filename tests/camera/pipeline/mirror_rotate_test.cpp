#include "codec/camera/pipeline/mirror_rotate.h"

#include <gtest/gtest.h>

#include "codec/core/color_tables.h"
#include "tests/camera/pipeline/camera_fixture.h"
#include "tests/support/cpu_tiers.h"

namespace norvex {
namespace {

using testing::Bytes;
using testing::RandomBytes;
using testing::StepDecoder;

TEST(MirrorRotate, MirrorBGR24ReversesRows) {
  for (int w : {1, 5, 12}) {
    const int h = 3;
    const Bytes src = RandomBytes(3 * w * h, w);
    Bytes img = src;
    MirrorBGR24(img.data(), w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int k = 0; k < 3; ++k) ASSERT_EQ(img[3 * (y * w + x) + k], src[3 * (y * w + w - 1 - x) + k]) << w;
  }
}

// Every tier's row mirror against the C one: every width up to six blocks and a few more, also beside
// 1024 pixels, where the AVX-512 form stops copying the row aside.
class MirrorTiers : public ::testing::TestWithParam<test::CpuTier> {};

TEST_P(MirrorTiers, MatchC) {
  NORVEX_REQUIRE_TIER(GetParam());
  const MirrorKernels k = MirrorKernelsFor(GetParam().word);
  std::vector<int> widths;
  for (int w = 1; w <= 130; ++w) widths.push_back(w);
  widths.insert(widths.end(), {320, 640, 1023, 1024, 1025, 1080});
  for (int w : widths) {
    const Bytes src = RandomBytes(3 * w * 3, w + 40);
    Bytes fast = src, ref = src;
    MirrorBGR24With(k, fast.data(), w, 3);
    MirrorBGR24C(ref.data(), w, 3);
    ASSERT_EQ(fast, ref) << w;
  }
}
NORVEX_INSTANTIATE_TIERS(MirrorTiers);

TEST(MirrorRotate, MirrorYuy2ThreePairs) {
  Bytes row = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  MirrorYUY2(row.data(), 6, 1);
  EXPECT_EQ(row, (Bytes{11, 10, 9, 12, 7, 6, 5, 8, 3, 2, 1, 4}));
}

// Turning twice is the identity, and one turn is a mirror plus a top-to-bottom flip, odd heights too.
TEST(MirrorRotate, RotateYuy2) {
  for (int w : {2, 6, 8, 1282})
    for (int h : {1, 4, 5}) {
      const Bytes src = RandomBytes(2 * w * h, w * 10 + h);
      Bytes turned = src, expected = src;
      RotateYUY2(turned.data(), w, h);
      MirrorYUY2(expected.data(), w, h);
      FlipImageRows(expected.data(), w, h, 2);
      EXPECT_EQ(turned, expected) << w << "x" << h;
      RotateYUY2(turned.data(), w, h);
      EXPECT_EQ(turned, src) << w << "x" << h;
    }
}

}  // namespace
}  // namespace norvex
