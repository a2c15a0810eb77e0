#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "codec/norvex.h"
#include "tests/color/convert/yuv_model.h"

namespace norvex {
namespace {

using test::Bytes;
using test::kCanary;
using Zoom = void (*)(uint8_t*, const uint8_t*, int32_t, int32_t);

Bytes Zoomed(Zoom zoom, const Bytes& src, int w, int h, size_t outBytes) {
  Bytes dst(outBytes, kCanary);
  zoom(dst.data(), src.data(), w, h);
  return dst;
}

TEST(Zoom2x, WorkedValuesAndDegenerateSizes) {
  EXPECT_EQ(Zoomed(ZOOM2X, {10, 20, 30, 40}, 2, 2, 16),
            (Bytes{10, 15, 20, 20, 20, 25, 30, 30, 30, 35, 40, 40, 30, 35, 40, 40}));
  EXPECT_EQ(Zoomed(ZOOM2X, {10, 21, 40}, 3, 1, 12), (Bytes{10, 15, 21, 30, 40, 40, 10, 15, 21, 30, 40, 40}));
  EXPECT_EQ(Zoomed(ZOOM2X, {10, 21}, 1, 2, 8), (Bytes{10, 10, 15, 15, 21, 21, 21, 21}));
  // avg4 of the four neighbours truncates: (0 + 1 + 1 + 3) >> 2 = 1.
  EXPECT_EQ(Zoomed(ZOOM2X, {0, 1, 1, 3}, 2, 2, 16)[5], 1);
}

TEST(RgbZoom, AveragesOfAveragesAndFifteenBitFields) {
  // One channel of 24-bit pixels (0, 1 / 1, 2): the middle row is (0, 0, 1, 1), where ZOOM2X gives (0, 1, 1, 1).
  Bytes src24 = {0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 2, 2};
  const Bytes out24 = Zoomed(rgbx2_24, src24, 2, 2, 48);
  EXPECT_EQ(Bytes(out24.begin() + 12, out24.begin() + 24), (Bytes{0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(Bytes(out24.begin() + 36, out24.end()), Bytes(out24.begin() + 24, out24.begin() + 36));
  // Channels stay apart: B 0 -> 200, G 255 -> 0, R 10 -> 11 average on their own.
  src24 = {0, 255, 10, 200, 0, 11};
  const Bytes row24 = Zoomed(rgbx2_24, src24, 2, 1, 24);
  EXPECT_EQ(Bytes(row24.begin(), row24.begin() + 12), (Bytes{0, 255, 10, 100, 127, 10, 200, 0, 11, 200, 0, 11}));

  // 15-bit row (0x7FFF, 0x0000) widens to (0x7FFF, 0x3DEF, 0x0000, 0x0000).
  const Bytes out16 = Zoomed(rgbx2_16, {0xFF, 0x7F, 0x00, 0x00}, 2, 1, 16);
  EXPECT_EQ(out16, (Bytes{0xFF, 0x7F, 0xEF, 0x3D, 0, 0, 0, 0, 0xFF, 0x7F, 0xEF, 0x3D, 0, 0, 0, 0}));
  // Copied pixels keep bit 15; every averaged one clears it, the repeated last pixel and the middle rows too.
  // Fields of 0x8421 are (1, 1, 1) and of 0xFC1F (31, 0, 31): their mean is (16, 0, 16) = 0x4010.
  const Bytes out = Zoomed(rgbx2_16, {0x21, 0x84, 0x1F, 0xFC, 0x21, 0x84, 0x1F, 0xFC}, 2, 2, 32);
  auto word = [&](int row, int col) { return out[row * 8 + 2 * col] | out[row * 8 + 2 * col + 1] << 8; };
  EXPECT_EQ(word(0, 0), 0x8421);
  EXPECT_EQ(word(0, 1), 0x4010);
  EXPECT_EQ(word(0, 2), 0xFC1F);
  EXPECT_EQ(word(0, 3), 0x7C1F);
  for (int col = 0; col < 4; ++col) EXPECT_EQ(word(1, col), word(0, col) & 0x7FFF) << col;
  for (int col = 0; col < 4; ++col) EXPECT_EQ(word(3, col), word(2, col)) << col;
}

// The sharpened luma from the ZOOM2X plane I, neighbours mirrored at the border, clamped to 0..255.
Bytes ModelSharpened(const Bytes& y, int w, int h, bool full) {
  const int n = 2 * w, rows = 2 * h;
  const Bytes i = Zoomed(ZOOM2X, y, w, h, size_t(n) * rows);
  Bytes out;
  for (int r = 0; r < rows; ++r)
    for (int x = 0; x < n; ++x) {
      auto at = [&](int rr, int xx) { return int(i[size_t(rr) * n + xx]); };
      const int l = at(r, x > 0 ? x - 1 : x + 1), rt = at(r, x + 1 < n ? x + 1 : x - 1);
      const int u = at(r > 0 ? r - 1 : r + 1, x), d = at(r + 1 < rows ? r + 1 : r - 1, x), c = at(r, x);
      const int k = full ? 5 * c - l - rt - u - d : 3 * c - ((l + rt + u + d) >> 1);
      out.push_back(static_cast<uint8_t>(std::clamp(k, 0, 255)));
    }
  return out;
}

TEST(SharpenedZoom, WorkedValues) {
  Bytes src = {10, 20, 30, 40, 128, 64};  // 2 x 2 luma, one Cb and one Cr sample
  const Bytes full = Zoomed(ZOOM2XHPFYV12, src, 2, 2, 24);
  EXPECT_EQ(Bytes(full.begin(), full.begin() + 16),
            (Bytes{0, 0, 5, 0, 10, 25, 35, 30, 30, 45, 55, 50, 20, 35, 45, 40}));
  EXPECT_EQ(Bytes(full.begin() + 16, full.end()), (Bytes{128, 128, 128, 128, 64, 64, 64, 64}));
  const Bytes half = Zoomed(ZOOM2XHPHYV12, src, 2, 2, 24);
  EXPECT_EQ(Bytes(half.begin(), half.begin() + 16),
            (Bytes{0, 5, 13, 10, 15, 25, 33, 30, 30, 40, 48, 45, 25, 35, 43, 40}));

  src.assign(4 * 4 * 3 / 2, 100);
  for (Zoom zoom : {ZOOM2XHPFYV12, ZOOM2XHPHYV12}) EXPECT_EQ(Zoomed(zoom, src, 4, 4, 96), Bytes(96, 100));
}

// Wider than the 352-pixel CIF line, with every K beyond the table's -256..639 somewhere: luma against
// the model, chroma against ZOOM2X of each plane.
TEST(SharpenedZoom, WidePicturesMatchModelAndClamp) {
  const int w = 360, h = 6;
  const size_t luma = size_t(w) * h, quarter = luma / 4;
  Bytes src = test::Random(luma * 3 / 2, 21);
  for (size_t x = 0; x < luma; ++x) src[x] = (x / w + x) % 3 == 0 ? 255 : (x % 7 == 0 ? 0 : src[x]);
  for (bool full : {true, false}) {
    const Bytes out = Zoomed(full ? ZOOM2XHPFYV12 : ZOOM2XHPHYV12, src, w, h, 6 * luma);
    const Bytes y(src.begin(), src.begin() + luma);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 4 * luma), ModelSharpened(y, w, h, full));
    EXPECT_NE(std::count(out.begin(), out.begin() + 4 * luma, 0), 0);
    EXPECT_NE(std::count(out.begin(), out.begin() + 4 * luma, 255), 0);
    for (int plane = 0; plane < 2; ++plane) {
      const Bytes c(src.begin() + luma + plane * quarter, src.begin() + luma + (plane + 1) * quarter);
      EXPECT_EQ(Bytes(out.begin() + (4 + plane) * luma, out.begin() + (5 + plane) * luma),
                Zoomed(ZOOM2X, c, w / 2, h / 2, luma));
    }
  }
}

TEST(RgbZoom, WidePicturesNeedNoLineLimit) {
  const int w = 400, h = 3;
  const Bytes src = test::Random(size_t(3) * w * h, 8);
  const Bytes out = Zoomed(rgbx2_24, src, w, h, size_t(12) * w * h);
  // Odd output row 3 averages the widened rows 1 and 2 byte by byte.
  const size_t row = size_t(6) * w;
  for (size_t i = 0; i < row; ++i) ASSERT_EQ(out[3 * row + i], (out[2 * row + i] + out[4 * row + i]) >> 1) << i;
  EXPECT_EQ(out[row - 1], src[3 * w - 1]);  // the last pixel repeated
}

TEST(Zooms, SizesOutsideTheContractWriteNothing) {
  struct Case {
    Zoom zoom;
    int w, h;
  } const cases[] = {
      {ZOOM2X, 0, 1},        {ZOOM2X, 1, 0},        {ZOOM2X, -1, 4},       {ZOOM2XHPFYV12, 3, 2}, {ZOOM2XHPFYV12, 2, 3},
      {ZOOM2XHPFYV12, 0, 2}, {ZOOM2XHPHYV12, 4, 1}, {ZOOM2XHPHYV12, 5, 4}, {rgbx2_24, 3, 2},      {rgbx2_24, 2, 0},
      {rgbx2_24, -2, 2},     {rgbx2_16, 1, 1},      {rgbx2_16, 4, -1},
  };
  for (const Case& c : cases) {
    const Bytes src(256, 50);
    EXPECT_EQ(Zoomed(c.zoom, src, c.w, c.h, 1024), Bytes(1024, kCanary)) << c.w << "x" << c.h;
  }
}

}  // namespace
}  // namespace norvex
