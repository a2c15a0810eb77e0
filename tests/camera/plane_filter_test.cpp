/*
 * Tests the luma and chroma plane filters, each called with a decoder from StepDecoder and a
 * source plane of the given size. Filtered runs one filter into a pre-filled buffer and returns
 * it. The tests check that flat planes, vertical ramps, the two-pixel border and planes under 5x5
 * come out unchanged, and that single spots give fixed values.
 */
#include "codec/camera/plane_filter.h"

#include <gtest/gtest.h>

#include "camera_fixture.h"

namespace norvex {
namespace {

using testing::Bytes;
using testing::RandomBytes;
using testing::StepDecoder;

using Filter = void (*)(const QJPGDecoder*, uint8_t*, const uint8_t*, int32_t, int32_t);

Bytes Filtered(Filter f, const Bytes& src, int w, int h) {
  const QJPGDecoder d = StepDecoder(w, h);
  // Pre-filling with 0xEE makes any byte the filter skips show up instead of matching the source
  // by chance.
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
          // Pixels within two of an edge lack a full 5x5 neighbourhood, so they must equal the
          // source.
          ASSERT_EQ(out[y * w + x], src[y * w + x]) << y << "," << x;
        }
    // Planes too small to hold a 5x5 neighbourhood are copied.
    const Bytes small = RandomBytes(4 * 6, 6);
    // A width of 4 is below 5, so the whole plane must be copied.
    EXPECT_EQ(Filtered(f, small, 4, 6), small);
  }
}

// A spot of +144 on a flat chroma plane shows the smoothing weights themselves.
TEST(PlaneFilter, ChromaSpotResponseIsTheWeightTable) {
  const int w = 9, h = 9;
  Bytes src(w * h, 100);
  src[4 * w + 4] = 244;
  const Bytes out = Filtered(FilterChromaPlane, src, w, h);
  const int weights[5][5] = {{1, -3, -8, -3, 1}, {-3, 9, 24, 9, -3}, {-8, 24, 64, 24, -8},
                             {-3, 9, 24, 9, -3}, {1, -3, -8, -3, 1}};
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx)
      EXPECT_EQ(out[(4 + dy) * w + 4 + dx], 100 + weights[2 - dy][2 - dx]) << dy << "," << dx;
}

TEST(PlaneFilter, LumaSpots) {
  // (flat, spot, luma result, chroma result): smoothing 144 + 2 x 28, and 155 - 2 x 56.
  const struct { uint8_t flat, spot, luma, chroma; } cases[] = {{100, 200, 200, 144}, {200, 100, 43, 155}};
  for (const auto& c : cases) {
    // On 7 x 7, the centre (3,3) is the only pixel with a full 5x5 window.
    Bytes src(7 * 7, c.flat);
    src[3 * 7 + 3] = c.spot;
    EXPECT_EQ(Filtered(FilterLumaPlane, src, 7, 7)[3 * 7 + 3], c.luma);
    EXPECT_EQ(Filtered(FilterChromaPlane, src, 7, 7)[3 * 7 + 3], c.chroma);
  }
}

}  // namespace
}  // namespace norvex
