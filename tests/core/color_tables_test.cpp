/*
 * Checks the shared colour tables and two helpers against fixed numbers: spot entries of the
 * RGB-to-luma, chroma-to-RGB and luma-difference-to-chroma tables, where the chroma tables stop at
 * 0 and 255, both ends of the ClipQuarter table, and FlipImageRows on ordinary and out-of-contract
 * sizes. Rows gives every row its own byte pattern, so a flipped picture can be compared with the
 * original row by row.
 */
#include "codec/core/color_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace norvex {
namespace {

TEST(ColorTables, KnownEntriesAndTies) {
  const ColorTableSet& t = ColorTables;
  EXPECT_EQ(t.YFromR[125], 150);  // 149.5 rounds away from zero
  EXPECT_EQ(t.YFromG[125], 294);  // 293.5
  EXPECT_EQ(t.YFromB[125], 57);
  // The three luma tables sum to 4 × 255 at full intensity, so their sums are in quarter units.
  EXPECT_EQ(t.YFromR[255] + t.YFromG[255] + t.YFromB[255], 1020);
  // The half-way quarters 2 and 6 (0.5 and 1.5 of a byte) both go up.
  EXPECT_EQ(t.QuarterToByte[2], 1);
  EXPECT_EQ(t.QuarterToByte[6], 2);
  EXPECT_EQ(t.QuarterToByte[1020], 255);
  EXPECT_EQ(t.QuarterToByte[1022], 255);
  EXPECT_EQ(t.QuarterToByte[1023], 255);
  EXPECT_EQ(t.RFromCr[0], -718);
  EXPECT_EQ(t.RFromCr[128], 0);
  EXPECT_EQ(t.RFromCr[255], 712);
  EXPECT_EQ(t.GFromCr[0], 366);
  EXPECT_EQ(t.GFromCr[255], -363);
  EXPECT_EQ(t.GFromCb[0], 176);
  EXPECT_EQ(t.GFromCb[255], -175);
  EXPECT_EQ(t.BFromCb[0], -907);
  EXPECT_EQ(t.BFromCb[255], 900);
  EXPECT_EQ(t.YQuarter[255], 1020);
  EXPECT_EQ(t.CbFromBY[0], 0);
  EXPECT_EQ(t.CbFromBY[924], 114);
  // The table is centred on index 1024, which gives the neutral 128; 100 either way moves Cb by
  // 14.
  EXPECT_EQ(t.CbFromBY[1024], 128);
  EXPECT_EQ(t.CbFromBY[1124], 142);
  EXPECT_EQ(t.CbFromBY[2047], 255);
  EXPECT_EQ(t.CrFromRY[924], 110);
  EXPECT_EQ(t.CrFromRY[1124], 146);
  EXPECT_EQ(t.CrFromRY[1424], 199);
}

TEST(ColorTables, ChromaClampBoundaries) {
  const ColorTableSet& t = ColorTables;
  EXPECT_EQ(t.CbFromBY[120], 0);
  EXPECT_GT(t.CbFromBY[121], 0);
  EXPECT_LT(t.CbFromBY[1920], 255);
  EXPECT_EQ(t.CbFromBY[1921], 255);
  EXPECT_EQ(t.CrFromRY[308], 0);
  EXPECT_GT(t.CrFromRY[309], 0);
  EXPECT_LT(t.CrFromRY[1733], 255);
  EXPECT_EQ(t.CrFromRY[1734], 255);
}

TEST(ColorTables, ClipQuarterEnds) {
  const uint8_t* clip = ClipQuarter();
  // The returned pointer can be indexed from -1024 to 2559.
  EXPECT_EQ(clip[-1024], 0);
  EXPECT_EQ(clip[-1], 0);
  EXPECT_EQ(clip[3], 0);
  // Unlike QuarterToByte, this table drops the fraction: 3 gives 0, 4 gives 1 and 1019 gives 254.
  EXPECT_EQ(clip[4], 1);
  EXPECT_EQ(clip[1019], 254);
  EXPECT_EQ(clip[1020], 255);
  EXPECT_EQ(clip[1023], 255);
  EXPECT_EQ(clip[2559], 255);
}

std::vector<uint8_t> Rows(int rows, int rowBytes) {
  std::vector<uint8_t> v(static_cast<size_t>(rows) * rowBytes);
  // Each byte is row × 16 + column, which keeps every byte distinct while rows are at most 16
  // bytes wide.
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint8_t>(i / rowBytes * 16 + i % rowBytes);
  return v;
}

TEST(FlipImageRows, ReversesRowOrder) {
  struct Case {
    int height;
    std::vector<int> expectedOrder;
  };
  // Heights 0 and 1 must leave the picture as it is, and odd heights keep their middle row in
  // place.
  const Case cases[] = {{0, {}}, {1, {0}}, {3, {2, 1, 0}}, {4, {3, 2, 1, 0}}, {5, {4, 3, 2, 1, 0}}};
  for (const Case& c : cases) {
    const int width = 3, bpp = 3, rowBytes = width * bpp;
    std::vector<uint8_t> pic = Rows(c.height, rowBytes);
    const std::vector<uint8_t> orig = pic;
    FlipImageRows(pic.data(), width, c.height, bpp);
    for (int r = 0; r < c.height; ++r) {
      EXPECT_EQ(0, std::memcmp(&pic[r * rowBytes], &orig[c.expectedOrder[r] * rowBytes], rowBytes))
          << "height " << c.height << " row " << r;
    }
  }
}

TEST(FlipImageRows, IgnoresSizesOutsideItsContract) {
  std::vector<uint8_t> pic = Rows(4, 8);
  const std::vector<uint8_t> orig = pic;
  FlipImageRows(pic.data(), 4, -4, 2);
  FlipImageRows(pic.data(), 0, 4, 2);
  FlipImageRows(pic.data(), 4, 4, 0);
  // The null pointer must be refused, not dereferenced.
  FlipImageRows(nullptr, 4, 4, 2);
  EXPECT_EQ(pic, orig);
}

}  // namespace
}  // namespace norvex
