#include "codec/color/convert/planar_convert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/color/convert/yuv_model.h"

namespace norvex {
namespace {

using test::Bytes;
using test::kCanary;
using test::ModelBgr;
using test::Random;

// A planar picture of one sampling kind, addressed by picture coordinates.
struct Picture {
  int kind, w, h;
  const Bytes& s;
  size_t ChromaW() const { return kind == 2 ? w : w / 2; }
  size_t ChromaH() const { return kind == 0 ? h / 2 : h; }
  size_t Size() const { return size_t(w) * h + (kind == 3 ? 0 : 2 * ChromaW() * ChromaH()); }
  int Y(int r, int c) const { return s[size_t(r) * w + c]; }
  // Chroma plane 0 (Cb) or 1 (Cr), sample (i, j) of the plane.
  int C(int plane, int i, int j) const {
    if (kind == 3) return 128;
    return s[size_t(w) * h + plane * ChromaW() * ChromaH() + size_t(i) * ChromaW() + j];
  }
  // Chroma covering pixel (r, c).
  int At(int plane, int r, int c) const {
    switch (kind) {
      case 0:
        return C(plane, r >> 1, c >> 1);
      case 1:
        return C(plane, r, c >> 1);
      default:
        return C(plane, r, c);
    }
  }
};

Bytes ModelBGR24(const Picture& p) {
  const size_t stride = ((24 * size_t(p.w) + 31) >> 3) & ~size_t{3};
  Bytes out(stride * p.h, kCanary);
  for (int r = 0; r < p.h; ++r)
    for (int c = 0; c < p.w; ++c)
      ModelBgr(&out[(p.h - 1 - r) * stride + 3 * c], p.Y(r, c), p.At(0, r, c), p.At(1, r, c));
  return out;
}

Bytes ModelI420(const Picture& p) {
  Bytes out(p.s.begin(), p.s.begin() + size_t(p.w) * p.h);
  for (int plane = 0; plane < 2; ++plane)
    for (int i = 0; i < p.h / 2; ++i)
      for (int j = 0; j < p.w / 2; ++j) {
        int v = 128;
        if (p.kind == 1) v = p.C(plane, 2 * i, j);  // upper row of the pair
        if (p.kind == 2)
          v = (p.C(plane, 2 * i, 2 * j) + p.C(plane, 2 * i, 2 * j + 1) + p.C(plane, 2 * i + 1, 2 * j) +
               p.C(plane, 2 * i + 1, 2 * j + 1)) >>
              2;
        out.push_back(static_cast<uint8_t>(v));
      }
  return out;
}

Bytes ModelYuy2(const Picture& p) {
  Bytes out;
  for (int r = 0; r < p.h; ++r)
    for (int k = 0; k < p.w / 2; ++k) {
      out.push_back(static_cast<uint8_t>(p.Y(r, 2 * k)));
      out.push_back(static_cast<uint8_t>(p.At(0, r, 2 * k)));  // 4:4:4 takes the even pixel's chroma
      out.push_back(static_cast<uint8_t>(p.Y(r, 2 * k + 1)));
      out.push_back(static_cast<uint8_t>(p.At(1, r, 2 * k)));
    }
  return out;
}

enum Output { kBGR24, kI420, kYuy2 };

bool InContract(int kind, Output out, int w, int h) {
  if (w <= 0 || h <= 0) return false;
  const bool chroma = kind != 3 || out != kBGR24;
  if (chroma && w % 2 != 0) return false;
  if ((kind == 0 || out == kI420) && h % 2 != 0) return false;
  return true;
}

// Every converter through the kind tables, against the model, on buffers of exactly the stated
// size (the sanitizer build sees any access beyond them); outside the contract nothing is written.
TEST(PlanarConverters, MatchModelOrWriteNothingForEveryKindAndSize) {
  const int sizes[][2] = {{2, 2}, {4, 2}, {6, 4}, {10, 6}, {34, 18}, {66, 34}, {3, 2}, {5, 3},
                          {2, 3}, {1, 1}, {7, 1}, {0, 2},  {2, 0},   {-2, 2},  {2, -2}};
  const PlanarConverter* tables[] = {kToBGR24ByKind, kToI420ByKind, kToYuy2ByKind};
  uint32_t seed = 1;
  for (int kind = 0; kind < 4; ++kind) {
    for (Output out : {kBGR24, kI420, kYuy2}) {
      const PlanarConverter convert = tables[out][kind];
      if (kind == 0 && out == kI420) {
        EXPECT_EQ(convert, nullptr);
        continue;
      }
      ASSERT_NE(convert, nullptr);
      for (const auto& wh : sizes) {
        const int w = wh[0], h = wh[1];
        SCOPED_TRACE(testing::Message() << "kind " << kind << " output " << out << " " << w << "x" << h);
        if (!InContract(kind, out, w, h)) {
          Bytes src(256, 7), dst(1024, kCanary);
          convert(dst.data(), src.data(), w, h);
          EXPECT_EQ(dst, Bytes(1024, kCanary));
          continue;
        }
        const Bytes src = Random(Picture{kind, w, h, Bytes()}.Size(), seed++);
        const Picture pic{kind, w, h, src};
        const Bytes want = out == kBGR24 ? ModelBGR24(pic) : out == kI420 ? ModelI420(pic) : ModelYuy2(pic);
        Bytes dst(want.size(), kCanary);
        convert(dst.data(), src.data(), w, h);
        EXPECT_EQ(dst, want);
      }
    }
  }
}

// Y along the row, Cb down the rows, Cr = 17 Y + 31 Cb: every (Y, Cb) and every (Y, Cr) pair once.
TEST(PlanarConverters, Yuv444ArithmeticIsExactOverAllSamplePairs) {
  const int w = 256, h = 256;
  const size_t n = size_t(w) * h;
  Bytes src(3 * n);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      src[size_t(r) * w + c] = static_cast<uint8_t>(c);
      src[n + size_t(r) * w + c] = static_cast<uint8_t>(r);
      src[2 * n + size_t(r) * w + c] = static_cast<uint8_t>(17 * c + 31 * r);
    }
  Bytes dst(3 * n);
  Yuv444ToBGR24(dst.data(), src.data(), w, h);
  EXPECT_EQ(dst, ModelBGR24(Picture{2, w, h, src}));
}

TEST(PlanarConverters, WorkedValues) {
  {  // grey rows bottom-up
    const Bytes src = {10, 20, 30, 40, 50, 60, 70, 80};
    Bytes dst(24);
    GreyToBGR24(dst.data(), src.data(), 4, 2);
    EXPECT_EQ(dst,
              (Bytes{50, 50, 50, 60, 60, 60, 70, 70, 70, 80, 80, 80, 10, 10, 10, 20, 20, 20, 30, 30, 30, 40, 40, 40}));
  }
  {  // 4:2:0 white, and the clamps of Y 0 with Cr 255
    Bytes src(12, 255);
    src[8] = src[9] = src[10] = src[11] = 128;
    Bytes dst(24);
    Yuv420ToBGR24(dst.data(), src.data(), 4, 2);
    EXPECT_EQ(dst, Bytes(24, 255));
    src = {0, 0, 0, 0, 0, 0, 0, 0, 128, 128, 255, 255};
    Yuv420ToBGR24(dst.data(), src.data(), 4, 2);
    for (int px = 0; px < 8; ++px) EXPECT_EQ(Bytes(&dst[3 * px], &dst[3 * px + 3]), (Bytes{0, 0, 178}));
  }
  {  // W = 6: stride 20, bytes 18 and 19 of every row untouched
    Bytes src(6 * 2 + 2 * 3 * 1, 128);
    Bytes dst(40, kCanary);
    Yuv420ToBGR24(dst.data(), src.data(), 6, 2);
    for (int row = 0; row < 2; ++row) {
      EXPECT_EQ(dst[row * 20 + 17], 128);
      EXPECT_EQ(dst[row * 20 + 18], kCanary);
      EXPECT_EQ(dst[row * 20 + 19], kCanary);
    }
  }
  {  // 4:4:4 cell mean truncates; 4:2:2 keeps the upper chroma row
    Bytes src = {0, 0, 0, 0, /*Cb*/ 1, 1, 1, 0, /*Cr*/ 3, 3, 3, 3};
    Bytes dst(6);
    YUV444ToI420(dst.data(), src.data(), 2, 2);
    EXPECT_EQ(dst[4], 0);
    EXPECT_EQ(dst[5], 3);
    src = Bytes(16, 0);
    const uint8_t cb[] = {40, 60, 200, 220};
    std::memcpy(&src[8], cb, 4);
    dst.assign(12, 0);
    I422ToI420(dst.data(), src.data(), 4, 2);
    EXPECT_EQ(dst[8], 40);
    EXPECT_EQ(dst[9], 60);
  }
  {  // grey to I420: 16 luma bytes, then 8 of 128
    const Bytes src = Random(16, 3);
    Bytes dst(24);
    GreyToI420(dst.data(), src.data(), 8, 2);
    EXPECT_TRUE(std::equal(src.begin(), src.end(), dst.begin()));
    EXPECT_EQ(Bytes(dst.begin() + 16, dst.end()), Bytes(8, 128));
  }
  {  // 4:4:4 to YUY2 uses the even pixel's chroma; 4:2:0 to YUY2 repeats chroma on rows 0 and 1
    const Bytes src = {1, 2, 3, 4, /*Cb*/ 10, 250, 11, 251, /*Cr*/ 20, 240, 21, 241};
    Bytes dst(8);
    YUV444ToYUY2(dst.data(), src.data(), 2, 2);
    EXPECT_EQ(dst, (Bytes{1, 10, 2, 20, 3, 11, 4, 21}));
    const Bytes src420 = {1, 2, 3, 4, 90, 95};
    I420ToYUY2(dst.data(), src420.data(), 2, 2);
    EXPECT_EQ(dst, (Bytes{1, 90, 2, 95, 3, 90, 4, 95}));
  }
}

}  // namespace
}  // namespace norvex
