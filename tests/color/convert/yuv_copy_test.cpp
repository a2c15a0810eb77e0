/*
 * Checks the YUY2 and bottom-up BGR24 copies against a model that reads each capture layout by
 * picture coordinates. Frame finds a pixel's luma and the chroma sample covering it in YV12, I420,
 * UYVY or YUY2 bytes. ModelBGR24 and ModelYuy2 build the expected output from it, with ModelBgr
 * supplying the colour arithmetic. Sizes outside the contract get a canary-filled output, which
 * must come back untouched. A few hand-worked frames and a YV12/I420 plane swap check the layouts
 * apart from the model.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "codec/norvex.h"
#include "tests/color/convert/yuv_model.h"

namespace norvex {
namespace {

using test::Bytes;
using test::kCanary;

using Copy = void (*)(uint8_t*, const uint8_t*, uint32_t, uint32_t);
enum Layout { kYV12, kI420, kUYVY, kYUY2 };

// A capture frame addressed by picture coordinates.
struct Frame {
  Layout layout;
  int w, h;
  // Borrowed, so a Frame must not outlive the buffer it reads.
  const Bytes& s;
  // Planar layouts hold a full luma plane plus two quarter planes (w·h·3/2 bytes); packed ones
  // hold two bytes per pixel. For 18x10 that is 270 versus 360.
  size_t Size() const { return layout == kYV12 || layout == kI420 ? size_t(w) * h * 3 / 2 : size_t(w) * h * 2; }
  int Y(int r, int c) const {
    if (layout == kUYVY) return s[size_t(r) * 2 * w + 2 * c + 1];
    if (layout == kYUY2) return s[size_t(r) * 2 * w + 2 * c];
    return s[size_t(r) * w + c];
  }
  // Chroma plane 0 (Cb) or 1 (Cr) covering pixel (r, c).
  int C(int plane, int r, int c) const {
    // Packed rows are 2·w bytes, four per pixel pair. UYVY at r=1, c=3, w=6 gives pair 16, with Cb
    // at 16 and Cr at 18.
    const size_t pair = size_t(r) * 2 * w + (c / 2) * 4;
    if (layout == kUYVY) return s[pair + 2 * plane];
    if (layout == kYUY2) return s[pair + 1 + 2 * plane];
    const size_t quarter = size_t(w / 2) * (h / 2);
    const int order = layout == kI420 ? plane : 1 - plane;  // YV12 holds Cr first
    // I420 6x4, Cr at (3, 5): 24 + 1·6 + 1·3 + 2 = 35, the last byte.
    return s[size_t(w) * h + order * quarter + size_t(r / 2) * (w / 2) + c / 2];
  }
};

Bytes ModelBGR24(const Frame& f) {
  Bytes out(size_t(3) * f.w * f.h);
  // Picture row r lands in output row h−1−r, so the expected bitmap is bottom-up.
  for (int r = 0; r < f.h; ++r)
    for (int c = 0; c < f.w; ++c)
      test::ModelBgr(&out[(size_t(f.h - 1 - r) * f.w + c) * 3], f.Y(r, c), f.C(0, r, c), f.C(1, r, c));
  return out;
}

Bytes ModelYuy2(const Frame& f) {
  Bytes out;
  // For planar input, chroma row r/2 serves two output rows, so each chroma row appears twice.
  for (int r = 0; r < f.h; ++r)
    for (int c = 0; c < f.w; c += 2)
      for (int v : {f.Y(r, c), f.C(0, r, c), f.Y(r, c + 1), f.C(1, r, c)}) out.push_back(static_cast<uint8_t>(v));
  return out;
}

struct CopyCase {
  const char* name;
  Copy copy;
  Layout in;
  bool toRgb;
};

const CopyCase kCopies[] = {
    {"DDCopy_YV12toYUY2", DDCopy_YV12toYUY2, kYV12, false}, {"DDCopy_I420toYUY2", DDCopy_I420toYUY2, kI420, false},
    {"DDCopy_UYVYtoYUY2", DDCopy_UYVYtoYUY2, kUYVY, false}, {"DDCopy_YV12toRGB", DDCopy_YV12toRGB, kYV12, true},
    {"DDCopy_I420toRGB", DDCopy_I420toRGB, kI420, true},    {"DDCopy_UYVYtoRGB", DDCopy_UYVYtoRGB, kUYVY, true},
    {"DDCopy_YUY2toRGB", DDCopy_YUY2toRGB, kYUY2, true},
};

// Every copy against the layout model on buffers of exactly the stated size; outside the contract
// (odd or zero width, zero height, odd height of a planar input) nothing is written.
TEST(YuvCopies, MatchLayoutModelOrWriteNothing) {
  // From {2, 1} on, the sizes break the contract for planar inputs; from {3, 2} on, they break it
  // for every layout.
  const int sizes[][2] = {{2, 2}, {4, 2}, {6, 4}, {18, 10}, {66, 6}, {2, 1}, {6, 3}, {3, 2}, {1, 1}, {0, 2}, {2, 0}};
  // Bumped per valid case, so each size and copy sees different content.
  uint32_t seed = 11;
  for (const CopyCase& k : kCopies) {
    const bool planar = k.in == kYV12 || k.in == kI420;
    for (const auto& wh : sizes) {
      const int w = wh[0], h = wh[1];
      SCOPED_TRACE(testing::Message() << k.name << " " << w << "x" << h);
      if (w < 2 || w % 2 != 0 || h < 1 || (planar && h % 2 != 0)) {
        Bytes src(256, 9), dst(1024, kCanary);
        k.copy(dst.data(), src.data(), w, h);
        EXPECT_EQ(dst, Bytes(1024, kCanary));
        continue;
      }
      // The temporary frame only supplies Size(); its empty buffer is never read.
      const Bytes src = test::Random(Frame{k.in, w, h, Bytes()}.Size(), seed++);
      const Frame f{k.in, w, h, src};
      const Bytes want = k.toRgb ? ModelBGR24(f) : ModelYuy2(f);
      // Canary fill makes any byte the copy skips show up as a mismatch.
      Bytes dst(want.size(), kCanary);
      k.copy(dst.data(), src.data(), w, h);
      EXPECT_EQ(dst, want);
    }
  }
}

TEST(YuvCopies, WorkedValues) {
  Bytes dst(12);
  // Luma row 0 is black and row 1 white. Neutral chroma 128 makes each byte equal its luma.
  const Bytes i420 = {0, 0, 255, 255, 128, 128};
  DDCopy_I420toRGB(dst.data(), i420.data(), 2, 2);
  EXPECT_EQ(dst, (Bytes{255, 255, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0}));  // bottom row first

  dst.assign(6, 0);
  // Y0 Cb Y1 Cr with neutral chroma gives two grey pixels.
  const Bytes yuy2 = {100, 128, 200, 128};
  DDCopy_YUY2toRGB(dst.data(), yuy2.data(), 2, 1);
  EXPECT_EQ(dst, (Bytes{100, 100, 100, 200, 200, 200}));

  dst.assign(4, 0);
  // U Y0 V Y1 becomes Y0 U Y1 V: each byte pair is swapped.
  const Bytes uyvy = {1, 2, 3, 4};
  DDCopy_UYVYtoYUY2(dst.data(), uyvy.data(), 2, 1);
  EXPECT_EQ(dst, (Bytes{2, 1, 4, 3}));
}

// YV12 and I420 differ only in the order of the chroma planes.
TEST(YuvCopies, Yv12AndI420AgreeWithChromaPlanesExchanged) {
  const int w = 10, h = 6;
  // 10x6 gives 60 luma bytes and 15 per chroma plane (5·3).
  const size_t luma = w * h, quarter = luma / 4;
  const Bytes i420 = test::Random(luma * 3 / 2, 5);
  Bytes yv12(i420.begin(), i420.begin() + luma);
  yv12.insert(yv12.end(), i420.begin() + luma + quarter, i420.end());
  yv12.insert(yv12.end(), i420.begin() + luma, i420.begin() + luma + quarter);
  // YUY2 outputs take two bytes per pixel, BGR24 outputs three.
  Bytes a(2 * luma), b(2 * luma), c(3 * luma), d(3 * luma);
  DDCopy_I420toYUY2(a.data(), i420.data(), w, h);
  DDCopy_YV12toYUY2(b.data(), yv12.data(), w, h);
  DDCopy_I420toRGB(c.data(), i420.data(), w, h);
  DDCopy_YV12toRGB(d.data(), yv12.data(), w, h);
  EXPECT_EQ(a, b);
  EXPECT_EQ(c, d);
}

}  // namespace
}  // namespace norvex
