#include "codec/camera/pipeline/plane_filter.h"

#include <gtest/gtest.h>

#include "tests/camera/pipeline/camera_fixture.h"
#include "tests/support/cpu_tiers.h"

namespace norvex {
namespace {

using testing::Bytes;
using testing::RandomBytes;
using testing::StepDecoder;

using Filter = void (*)(const QJPGDecoder*, uint8_t*, const uint8_t*, int32_t, int32_t);

Bytes Filtered(Filter f, const Bytes& src, int w, int h) {
  const QJPGDecoder d = StepDecoder(w, h);
  Bytes dst(src.size(), 0xEE);
  f(&d, dst.data(), src.data(), w, h);
  return dst;
}

TEST(PlaneFilter, FlatPlanesRampsAndBordersPass) {
  const int w = 11, h = 9;
  Bytes ramp(w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) ramp[y * w + x] = static_cast<uint8_t>(100 + y);
  for (Filter f : {FilterLumaPlane, FilterChromaPlane}) {
    EXPECT_EQ(Filtered(f, Bytes(w * h, 37), w, h), Bytes(w * h, 37));
    EXPECT_EQ(Filtered(f, ramp, w, h), ramp);  // detail within +-10 is cored away
    const Bytes src = RandomBytes(w * h, 5);
    const Bytes out = Filtered(f, src, w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (y < 2 || y >= h - 2 || x < 2 || x >= w - 2) {
          ASSERT_EQ(out[y * w + x], src[y * w + x]) << y << "," << x;
        }
    // Planes too small to hold a 5x5 neighbourhood are copied.
    const Bytes small = RandomBytes(4 * 6, 6);
    EXPECT_EQ(Filtered(f, small, 4, 6), small);
  }
}

// A spot of +144 on a flat chroma plane shows the smoothing weights themselves.
TEST(PlaneFilter, ChromaSpotResponseIsTheWeightTable) {
  const int w = 9, h = 9;
  Bytes src(w * h, 100);
  src[4 * w + 4] = 244;
  const Bytes out = Filtered(FilterChromaPlane, src, w, h);
  const int weights[5][5] = {
      {1, -3, -8, -3, 1}, {-3, 9, 24, 9, -3}, {-8, 24, 64, 24, -8}, {-3, 9, 24, 9, -3}, {1, -3, -8, -3, 1}};
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx)
      EXPECT_EQ(out[(4 + dy) * w + 4 + dx], 100 + weights[2 - dy][2 - dx]) << dy << "," << dx;
}

TEST(PlaneFilter, LumaSpots) {
  // (flat, spot, luma result, chroma result): smoothing 144 + 2 x 28, and 155 - 2 x 56.
  const struct { uint8_t flat, spot, luma, chroma; } cases[] = {{100, 200, 200, 144}, {200, 100, 43, 155}};
  for (const auto& c : cases) {
    Bytes src(7 * 7, c.flat);
    src[3 * 7 + 3] = c.spot;
    EXPECT_EQ(Filtered(FilterLumaPlane, src, 7, 7)[3 * 7 + 3], c.luma);
    EXPECT_EQ(Filtered(FilterChromaPlane, src, 7, 7)[3 * 7 + 3], c.chroma);
  }
}

// Every tier's forms against the C ones on many widths; planes mixing 0, 255 and random samples
// reach the clamps and both coring limits, and the 5-periodic planes give the largest and the
// smallest smoothing sums (51000 and -14280).
class PlaneFilterTiers : public ::testing::TestWithParam<test::CpuTier> {};

TEST_P(PlaneFilterTiers, MatchC) {
  NORVEX_REQUIRE_TIER(GetParam());
  const PlaneFilterKernels k = PlaneFilterKernelsFor(GetParam().word);
  const int sizes[][2] = {{5, 7},  {9, 7},   {10, 7}, {11, 7}, {17, 7}, {26, 7},  {35, 7},  {36, 7},   {37, 8},
                          {41, 7}, {67, 10}, {68, 5}, {69, 9}, {70, 7}, {131, 6}, {133, 8}, {256, 160}};
  for (const auto& size : sizes)
    for (uint32_t seed = 0; seed < 3; ++seed) {
      const int w = size[0], h = size[1];
      Bytes src = RandomBytes(size_t(w) * h, seed);
      const Bytes pick = RandomBytes(src.size(), seed + 10, 0, 2);
      if (seed == 1) {
        for (size_t i = 0; i < src.size(); ++i) src[i] = pick[i] == 0 ? 0 : pick[i] == 1 ? 255 : src[i];
      } else if (seed == 2) {
        const auto edge = [](int v) { return v % 5 == 0 || v % 5 == 4; };
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) src[size_t(y) * w + x] = (edge(y) == edge(x)) == (y < h / 2) ? 255 : 0;
      }
      const QJPGDecoder d = StepDecoder(w, h);
      Bytes fast(src.size()), plain(src.size());
      FilterLumaPlaneWith(k, &d, fast.data(), src.data(), w, h);
      FilterLumaPlaneC(&d, plain.data(), src.data(), w, h);
      EXPECT_EQ(fast, plain) << "luma " << w << " " << seed;
      FilterChromaPlaneWith(k, &d, fast.data(), src.data(), w, h);
      FilterChromaPlaneC(&d, plain.data(), src.data(), w, h);
      EXPECT_EQ(fast, plain) << "chroma " << w << " " << seed;
    }
}
NORVEX_INSTANTIATE_TIERS(PlaneFilterTiers);

// Neighbourhoods whose detail passes the coring limits: +127 (from 165) and -128 (from -130) are added.
TEST(PlaneFilter, LumaDetailLimits) {
  const struct {
    uint8_t patch[5][5];
    uint8_t centre;
  } cases[] = {
      {{{175, 29, 0, 0, 0},
        {255, 0, 29, 136, 255},
        {255, 255, 255, 255, 255},
        {183, 120, 0, 0, 255},
        {0, 0, 0, 0, 255}},
       217},
      {{{255, 255, 0, 0, 49},
        {243, 115, 0, 118, 0},
        {255, 255, 55, 255, 255},
        {255, 254, 139, 0, 168},
        {0, 0, 11, 255, 0}},
       11},
  };
  const int h = 9;
  // Inside the vector steps and in the plain tail; the row steps of the widest forms; their strips.
  const int places[][2] = {{24, 4}, {24, 12}, {24, 19}, {48, 4}, {48, 30}, {48, 43}, {80, 4}, {80, 40}, {80, 75}};
  for (const auto& c : cases)
    for (const auto& place : places) {
      const int w = place[0], cx = place[1];
      Bytes src(w * h, 90);
      for (int dy = 0; dy < 5; ++dy)
        for (int dx = 0; dx < 5; ++dx) src[(2 + dy) * w + cx - 2 + dx] = c.patch[dy][dx];
      EXPECT_EQ(Filtered(FilterLumaPlane, src, w, h)[4 * w + cx], c.centre) << w << " " << cx;
      EXPECT_EQ(Filtered(FilterLumaPlaneC, src, w, h)[4 * w + cx], c.centre) << w << " " << cx;
    }
}

}  // namespace
}  // namespace norvex
