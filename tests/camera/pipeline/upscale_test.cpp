#include "codec/camera/pipeline/upscale.h"

#include <gtest/gtest.h>

#include "tests/camera/pipeline/camera_fixture.h"

namespace norvex {
namespace {

using testing::Bytes;
using testing::StepDecoder;

// Luma-only rows (step 2; the odd bytes stay as the canary shows).
Bytes LumaRows(const std::vector<std::vector<int>>& rows) {
  Bytes b;
  for (const auto& r : rows)
    for (int v : r) b.insert(b.end(), {uint8_t(v), 0});
  return b;
}

TEST(Upscale, RowsAndColumnsOfOneChannel) {
  // Source row r holds 0, 40, 80, 120, 160 plus r: each row scales to 0 30 60 100 130 160 (plus r).
  std::vector<std::vector<int>> src;
  for (int r = 0; r < 10; ++r) src.push_back({r, 40 + r, 80 + r, 120 + r, 160 + r});
  const Bytes in = LumaRows(src);
  Bytes out(2 * 6 * 12, 0xEE);
  UpscaleLuma(out.data(), in.data(), 5, 10, 6, 12);
  const int base[6] = {0, 30, 60, 100, 130, 160};
  // Output rows: source 0-4, the mean of output 4 and source 5, source 5-9, a copy of the last.
  const int rowOffset[12] = {0, 1, 2, 3, 4, -1, 5, 6, 7, 8, 9, 9};
  for (int r = 0; r < 12; ++r)
    for (int x = 0; x < 6; ++x) {
      const int want = rowOffset[r] >= 0 ? base[x] + rowOffset[r] : (2 * base[x] + 4 + 5) >> 1;
      EXPECT_EQ(out[2 * (6 * r + x)], want) << r << "," << x;
      EXPECT_EQ(out[2 * (6 * r + x) + 1], 0xEE);
    }
}

// Remainders of 2 and 4 samples are filled, 1, 3 and 5 are left; heights off a multiple of 6 stop at
// the last row and repeat the last source row; every buffer is exactly the size it needs.
TEST(Upscale, RemaindersAndShortSources) {
  const struct { int outSamples, filled; } widths[] = {{7, 6}, {8, 8}, {9, 6}, {10, 10}, {11, 6}, {2, 2}};
  for (const auto& w : widths)
    for (int outRows : {1, 5, 6, 7, 13}) {
      const int srcSamples = 10, srcRows = 5;
      Bytes in(4 * srcSamples * srcRows);
      for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(50 + i / (4 * srcSamples));
      Bytes out(4 * w.outSamples * outRows, 0xEE);
      UpscaleChroma(out.data(), in.data(), srcSamples, srcRows, w.outSamples, outRows);
      for (int r = 0; r < outRows; ++r)
        for (int x = 0; x < w.outSamples; ++x) {
          const uint8_t v = out[4 * (r * w.outSamples + x)];
          if (x < w.filled) {
            // Source rows past the fifth are the fifth again, so from row 4 on every row is 54.
            ASSERT_EQ(v, 50 + std::min(r, 4)) << w.outSamples << " x " << outRows << " at " << r << "," << x;
          } else {
            ASSERT_EQ(v, 0xEE) << w.outSamples << " at " << x;
          }
        }
    }
}

// 320 x 200 to 352 x 240: ramps stay monotone, every row is written and unused columns are ignored.
TEST(Upscale, Yuy2RampsFillEveryRow) {
  const int sw = 320, sh = 200, w = 352, h = 240;
  Bytes src(2 * sw * sh);
  for (int y = 0; y < sh; ++y)
    for (int x = 0; x < sw; ++x) {
      // Luma columns from 294 and chroma pairs from 147 are beyond what the output uses.
      const bool lumaUsed = x < 294, chromaUsed = x / 2 < 147;
      src[2 * (y * sw + x)] = lumaUsed ? static_cast<uint8_t>((x + y) / 4) : 250;
      src[2 * (y * sw + x) + 1] = chromaUsed ? static_cast<uint8_t>((x / 2 + y) / 3 + (x & 1) * 5) : 250;
    }
  QJPGDecoder d = StepDecoder(w, h);
  d.decodeWidth = sw;
  d.decodeHeight = sh;
  Bytes dst(2 * w * h);
  UpscaleYUY2(&d, dst.data(), src.data(), w, h);
  for (size_t i = 0; i < dst.size(); ++i) ASSERT_LT(dst[i], 128) << i;  // no fill, no unused column
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t i = 2 * (size_t(y) * w + x);
      if (x > 0) {
        ASSERT_LE(dst[i - 2], dst[i]) << y << "," << x;
      }
      if (x > 1) {
        ASSERT_LE(dst[i - 4 + 1], dst[i + 1]) << y << "," << x;  // the same chroma channel
      }
      if (y > 0) {
        ASSERT_LE(dst[i - 2 * w], dst[i]) << y << "," << x;
        ASSERT_LE(dst[i - 2 * w + 1], dst[i + 1]) << y << "," << x;
      }
    }
}

// 10 x 5 to 14 x 6: luma fills all 14 columns, chroma 6 of its 7 pairs; the last pair keeps the grey fill.
TEST(Upscale, Yuy2RightEdgeRemainderStaysGrey) {
  const int sw = 10, sh = 5, w = 14, h = 6;
  Bytes src(2 * sw * sh);
  for (size_t i = 0; i < src.size(); ++i) src[i] = i % 2 ? 60 : 50;
  QJPGDecoder d = StepDecoder(w, h);
  d.decodeWidth = sw;
  d.decodeHeight = sh;
  Bytes dst(2 * w * h, 0xEE);
  UpscaleYUY2(&d, dst.data(), src.data(), w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t i = 2 * (size_t(y) * w + x);
      ASSERT_EQ(dst[i], 50) << y << "," << x;
      ASSERT_EQ(dst[i + 1], x < 12 ? 60 : 128) << y << "," << x;
    }
}

}  // namespace
}  // namespace norvex
