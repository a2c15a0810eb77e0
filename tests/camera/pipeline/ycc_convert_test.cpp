#include "codec/camera/pipeline/ycc_convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "codec/camera/frame/qjpg_tables.h"
#include "codec/camera/pipeline/camera_matrix.h"
#include "codec/core/color_tables.h"
#include "tests/camera/pipeline/camera_fixture.h"
#include "tests/support/cpu_tiers.h"

namespace norvex {
namespace {

using testing::Bytes;
using testing::RandomBytes;
using testing::StepDecoder;

TEST(YccConvert, Yuy2ToBGR24Figures) {
  const QJPGDecoder d = StepDecoder(4, 1);
  const Bytes src = {128, 128, 128, 128, 100, 200, 100, 60};
  Bytes dst(12);
  YUY2ToBGR24(&d, dst.data(), src.data(), 4, 1);
  EXPECT_EQ(dst, (Bytes{128, 128, 128, 128, 128, 128, 227, 123, 5, 227, 123, 5}));
}

// One chroma pair per 2x2 block in I420, YUY2 and planar 4:4:4 form gives the same BGR24.
TEST(YccConvert, ThreeLayoutsShareOneRule) {
  const int w = 10, h = 6, cw = w / 2, ch = h / 2;
  const Bytes luma = RandomBytes(w * h, 1), u = RandomBytes(cw * ch, 2), v = RandomBytes(cw * ch, 3);
  Bytes i420 = luma, yuy2(2 * w * h), planar(3 * w * h);
  i420.insert(i420.end(), u.begin(), u.end());
  i420.insert(i420.end(), v.begin(), v.end());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int c = (y / 2) * cw + x / 2;
      yuy2[2 * (y * w + x)] = luma[y * w + x];
      yuy2[2 * (y * w + x) + 1] = (x & 1) ? v[c] : u[c];
      planar[y * w + x] = luma[y * w + x];
      planar[w * h + y * w + x] = u[c];
      planar[2 * w * h + y * w + x] = v[c];
    }
  const QJPGDecoder d = StepDecoder(w, h);
  Bytes a(3 * w * h), b(3 * w * h), c(3 * w * h);
  I420ToBGR24(&d, a.data(), i420.data(), w, h);
  YUY2ToBGR24(&d, b.data(), yuy2.data(), w, h);
  YUV444ToBGR24(&d, c.data(), planar.data(), w, h);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, c);
}

// Every tier's forms against the C ones over every chroma pair (U across, V down), random luma,
// and widths that leave a tail of pairs.
class YccConvertTiers : public ::testing::TestWithParam<test::CpuTier> {};

using Convert = void (*)(const QJPGDecoder*, uint8_t*, const uint8_t*, int32_t, int32_t);
using ConvertWith = void (*)(const YccConvertKernels&, const QJPGDecoder*, uint8_t*, const uint8_t*, int32_t, int32_t);

// One picture through the given table and through the C forms.
// One picture through the given table and through the C forms; entry names the table entry it runs.
void ExpectAsC(const char* entry, ConvertWith with, Convert plain, const YccConvertKernels& k, const Bytes& in, int w,
               int h) {
  const QJPGDecoder d = StepDecoder(w, h);
  Bytes fast(3 * w * h), ref(3 * w * h);
  with(k, &d, fast.data(), in.data(), w, h);
  plain(&d, ref.data(), in.data(), w, h);
  EXPECT_EQ(fast, ref) << entry << ", " << w << "x" << h;
}

TEST_P(YccConvertTiers, Yuy2RowMatchesC) {
  NORVEX_REQUIRE_TIER(GetParam());
  const YccConvertKernels k = YccConvertKernelsFor(GetParam().word);
  {
    const int w = 512, h = 256;
    Bytes yuy2 = RandomBytes(2 * w * h, 11);
    for (int r = 0; r < h; ++r)
      for (int p = 0; p < w / 2; ++p)
        yuy2[4 * (r * w / 2 + p) + 1] = uint8_t(p), yuy2[4 * (r * w / 2 + p) + 3] = uint8_t(r);
    ExpectAsC("yuy2RowToBGR24", YUY2ToBGR24With, YUY2ToBGR24C, k, yuy2, w, h);
  }
}

TEST_P(YccConvertTiers, I420RowsMatchC) {
  NORVEX_REQUIRE_TIER(GetParam());
  const YccConvertKernels k = YccConvertKernelsFor(GetParam().word);
  {
    const int w = 512, h = 512, cw = 256;
    Bytes i420 = RandomBytes(w * h, 12);
    for (int plane = 0; plane < 2; ++plane)
      for (int r = 0; r < cw; ++r)
        for (int c = 0; c < cw; ++c) i420.push_back(uint8_t(plane == 0 ? c : r));
    ExpectAsC("i420RowsToBGR24", I420ToBGR24With, I420ToBGR24C, k, i420, w, h);
  }
}

TEST_P(YccConvertTiers, Yuv444AndPackedRowsMatchC) {
  NORVEX_REQUIRE_TIER(GetParam());
  const YccConvertKernels k = YccConvertKernelsFor(GetParam().word);
  {
    // Planar 4:4:4 (U across, V down) and packed pixels (Cb across, Cr down, luma running through
    // every value) over 256 x 256: every pair once.
    Bytes yuv = RandomBytes(256 * 256, 13), packed;
    for (int plane = 0; plane < 2; ++plane)
      for (int r = 0; r < 256; ++r)
        for (int c = 0; c < 256; ++c) yuv.push_back(uint8_t(plane == 0 ? c : r));
    for (int r = 0; r < 256; ++r)
      for (int c = 0; c < 256; ++c) packed.insert(packed.end(), {uint8_t(r + 3 * c), uint8_t(c), uint8_t(r)});
    ExpectAsC("yuv444RowToBGR24", YUV444ToBGR24With, YUV444ToBGR24C, k, yuv, 256, 256);
    ExpectAsC("packedYccRowsToBGR24", PackedYCbCrToBGR24With, PackedYCbCrToBGR24C, k, packed, 256, 256);
  }
  // Widths that leave tails.
  for (int w : {1, 3, 15, 17, 33, 63, 65, 130}) {
    const Bytes in = RandomBytes(3 * w * 3, w + 5);
    ExpectAsC("yuv444RowToBGR24", YUV444ToBGR24With, YUV444ToBGR24C, k, in, w, 3);
    ExpectAsC("packedYccRowsToBGR24", PackedYCbCrToBGR24With, PackedYCbCrToBGR24C, k, in, w, 3);
  }
}

TEST_P(YccConvertTiers, PackedRowsBottomUpMatchC) {
  NORVEX_REQUIRE_TIER(GetParam());
  const YccConvertKernels k = YccConvertKernelsFor(GetParam().word);
  // The packed rows entry over rows written bottom-up (a negative stride), against the C form flipped.
  for (int w : {64, 100, 150}) {
    const int h = 5;
    const QJPGDecoder d = StepDecoder(w, h);
    const Bytes in = RandomBytes(3 * w * h, w + 9);
    Bytes ref(3 * w * h), fast(3 * w * h);
    PackedYCbCrToBGR24C(&d, ref.data(), in.data(), w, h);
    FlipImageRows(ref.data(), w, h, 3);
    k.packedYccRowsToBGR24(fast.data() + 3 * w * (h - 1), -3 * w, in.data(), w, h);
    EXPECT_EQ(fast, ref) << "packed rows, width " << w;
  }
}

TEST_P(YccConvertTiers, BGR24RowsToI420MatchesC) {
  NORVEX_REQUIRE_TIER(GetParam());
  const YccConvertKernels k = YccConvertKernelsFor(GetParam().word);
  {
    // BGR24 to I420: random pixels, then every byte value in each channel beside every other.
    Bytes bgr = RandomBytes(3 * 512 * 128, 14);
    for (int i = 0; i < 3 * 65536; ++i) bgr.push_back(uint8_t(i % 3 == 0 ? i / 3 : i % 3 == 1 ? i / 768 : 255 - i / 3));
    ExpectAsC("bgr24RowsToI420", BGR24ToI420With, BGR24ToI420C, k, bgr, 512, 256);
    for (int w : {2, 3, 16, 17, 18, 33, 34, 50, 80, 98})
      for (int h : {2, 3, 5})
        ExpectAsC("bgr24RowsToI420", BGR24ToI420With, BGR24ToI420C, k, RandomBytes(3 * w * h, w * h), w, h);
  }
}

TEST_P(YccConvertTiers, MosaicRowsMatchC) {
  NORVEX_REQUIRE_TIER(GetParam());
  const YccConvertKernels k = YccConvertKernelsFor(GetParam().word);
  {
    // Mosaic cells: every (Cb, Cr) pair with random lumas, then widths that leave a tail of cells.
    const int w = 512, h = 512;
    Bytes mosaic = RandomBytes(size_t(w) * h, 15);
    for (int r = 0; r < 256; ++r)
      for (int c = 0; c < 256; ++c)
        mosaic[2 * r * w + 2 * c + 1] = uint8_t(c), mosaic[(2 * r + 1) * w + 2 * c] = uint8_t(r);
    ExpectAsC("mosaicRowsToBayer", MosaicToBayerWith, MosaicToBayerC, k, mosaic, w, h);
    ExpectAsC("mosaicRowsToBGR24Half", MosaicToBGR24HalfWith, MosaicToBGR24HalfC, k, mosaic, w, h);
    // Cells whose second green's sum sits at a step of the shift (a multiple of 4096 or one below) inside
    // the clamp's range, where an entry one off changes the byte.
    const CameraMatrixTableSet& t = QJPGTables.CameraMatrix;
    const uint8_t* clamp = StepDecoder(2, 2).sampleClamp;
    const Bytes seeds = RandomBytes(3 * 65536, 16);
    Bytes edge;
    for (size_t i = 0; i < seeds.size() && edge.size() < size_t(w) * 64; i += 3) {
      const int y1 = seeds[i], cb = seeds[i + 1], cr = seeds[i + 2];
      const int r = CameraRed(clamp, y1, cb, cr), b = CameraBlue(clamp, y1, cb);
      for (int y2 = 0; y2 < 256; ++y2) {
        const int sum = t.G2_Y2[y2] + t.G2_R[r] + t.G2_B[b];
        if (((sum & 4095) == 0 || (sum & 4095) == 4095) && sum >= 4096 && sum < 255 * 4096) {
          edge.insert(edge.end(), {uint8_t(y1), uint8_t(cb), uint8_t(cr), uint8_t(y2)});
          break;
        }
      }
    }
    Bytes cellsOnEdge(size_t(w) * 64);  // rows Y1 Cb ... / Cr Y2 ...
    for (size_t c = 0; c < edge.size() / 4 && c < cellsOnEdge.size() / 4; ++c) {
      const size_t row = c / (w / 2), col = c % (w / 2);
      uint8_t* top = &cellsOnEdge[2 * row * w + 2 * col];
      top[0] = edge[4 * c], top[1] = edge[4 * c + 1], top[w] = edge[4 * c + 2], top[w + 1] = edge[4 * c + 3];
    }
    ExpectAsC("mosaicRowsToBayer", MosaicToBayerWith, MosaicToBayerC, k, cellsOnEdge, w, 64);
    for (int tw : {2, 3, 30, 32, 34, 63, 66, 128, 162, 194}) {
      const Bytes in = RandomBytes(size_t(tw) * 4, tw + 7);
      ExpectAsC("mosaicRowsToBayer", MosaicToBayerWith, MosaicToBayerC, k, in, tw, 4);
      ExpectAsC("mosaicRowsToBGR24Half", MosaicToBGR24HalfWith, MosaicToBGR24HalfC, k, in, tw, 4);
    }
  }
}

TEST_P(YccConvertTiers, Yuy2AndI420RowTailsMatchC) {
  NORVEX_REQUIRE_TIER(GetParam());
  const YccConvertKernels k = YccConvertKernelsFor(GetParam().word);
  for (int w : {2, 16, 18, 38, 50, 64, 98, 146}) {
    ExpectAsC("yuy2RowToBGR24", YUY2ToBGR24With, YUY2ToBGR24C, k, RandomBytes(2 * w * 4, w), w, 4);
    ExpectAsC("i420RowsToBGR24", I420ToBGR24With, I420ToBGR24C, k, RandomBytes(w * 4 * 3 / 2, w + 1), w, 4);
  }
}
NORVEX_INSTANTIATE_TIERS(YccConvertTiers);

// The bottom-up forms (and the Bayer cells' one) leave the bytes of the conversion followed by the flip, the buffer's
// old bytes included where a column or row is not converted (odd and too small sizes).
TEST(YccConvert, BottomUpEqualsConvertThenFlip) {
  const int sizes[][2] = {{1, 3}, {2, 1}, {2, 2}, {3, 4}, {4, 3}, {5, 5}, {64, 6}, {130, 4}, {146, 7}, {66, 1}};
  for (const auto& [w, h] : sizes) {
    const size_t pixels = size_t(w) * h;
    const Bytes src = RandomBytes(3 * pixels, w * 31 + h), old = RandomBytes(3 * pixels, w + h);
    const QJPGDecoder d = StepDecoder(w, h);
    using Convert = void (*)(const QJPGDecoder*, uint8_t*, const uint8_t*, int32_t, int32_t);
    const std::pair<Convert, Convert> pairs[] = {{I420ToBGR24, I420ToBGR24BottomUp},
                                                 {YUY2ToBGR24, YUY2ToBGR24BottomUp},
                                                 {YUV444ToBGR24, YUV444ToBGR24BottomUp},
                                                 {PackedYCbCrToBGR24, PackedYCbCrToBGR24BottomUp}};
    for (size_t k = 0; k < std::size(pairs); ++k) {
      Bytes expected = old, actual = old;
      pairs[k].first(&d, expected.data(), src.data(), w, h);
      FlipImageRows(expected.data(), w, h, 3);
      pairs[k].second(&d, actual.data(), src.data(), w, h);
      EXPECT_EQ(actual, expected) << "conversion " << k << ", " << w << "x" << h;
    }
    Bytes expected(old.begin(), old.begin() + pixels), actual = expected;
    MosaicToBayer(&d, expected.data(), src.data(), w, h);
    FlipImageRows(expected.data(), w, h, 1);
    MosaicToBayerBottomUp(&d, actual.data(), src.data(), w, h);
    EXPECT_EQ(actual, expected) << "Bayer cells, " << w << "x" << h;
  }
}

TEST(YccConvert, BGR24ToI420Figures) {
  // Rows: white white red red / black black red red (B, G, R per pixel).
  const Bytes src = {255, 255, 255, 255, 255, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 255};
  const QJPGDecoder d = StepDecoder(4, 2);
  Bytes dst(4 * 2 + 2 + 2);
  BGR24ToI420(&d, dst.data(), src.data(), 4, 2);
  // Block 0 averages white and black chroma (128 each); block 1 is red: Y 76, Cb 84, Cr 255.
  EXPECT_EQ(dst, (Bytes{255, 255, 76, 76, 0, 0, 76, 76, 128, 84, 128, 255}));
  // Red over black rounds the chroma sums: Cb (84+84+128+128+2)>>2 = 106, Cr (766+2)>>2 = 192.
  const Bytes mixed = {0, 0, 255, 0, 0, 255, 0, 0, 0, 0, 0, 0};
  const QJPGDecoder d2 = StepDecoder(2, 2);
  Bytes out(6);
  BGR24ToI420(&d2, out.data(), mixed.data(), 2, 2);
  EXPECT_EQ(out, (Bytes{76, 76, 0, 0, 106, 192}));
  // Green (Y 150, Cb 43, Cr 21) over black: Cb (43+43+128+128+2)>>2 = 86, Cr (21+21+128+128+2)>>2 = 75.
  const Bytes green = {0, 255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0};
  BGR24ToI420(&d2, out.data(), green.data(), 2, 2);
  EXPECT_EQ(out, (Bytes{150, 150, 0, 0, 86, 75}));
}

TEST(YccConvert, Yuy2ToI420AveragesRowPairs) {
  // 3 x 3: the last column and row are not converted.
  const Bytes src = {10, 100, 11, 201, 12, 50,  //
                     20, 103, 21, 200, 22, 50,  //
                     30, 1,   31, 1,   32, 1};
  Bytes dst(9 + 1 + 1, 0xEE);
  YUY2ToI420(dst.data(), src.data(), 3, 3);
  EXPECT_EQ(dst, (Bytes{10, 11, 0xEE, 20, 21, 0xEE, 0xEE, 0xEE, 0xEE, 101, 200}));
}

}  // namespace
}  // namespace norvex
