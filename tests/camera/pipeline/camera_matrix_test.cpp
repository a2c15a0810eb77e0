/*
 * Checks the conversions that read a mosaic of 2x2 cells, each holding two luma samples and one
 * Cb/Cr pair. MosaicToBayer is held to fixed bytes, and the half-size BGR output is held to both
 * the packed Y Cb Cr conversion and the Bayer output; Mosaic builds every input.
 */
#include "codec/camera/pipeline/camera_matrix.h"

#include <gtest/gtest.h>

#include "codec/camera/frame/qjpg_tables.h"
#include "tests/camera/pipeline/camera_fixture.h"

namespace norvex {
namespace {

using testing::Bytes;
using testing::RandomBytes;
using testing::StepDecoder;

// A mosaic of cells (Y1, Cb, Cr, Y2) laid out Y1 Cb / Cr Y2.
struct Cell {
  uint8_t y1, cb, cr, y2;
};
// Cell i lands in cell row i / cellsAcross and cell column i % cellsAcross. With three cells
// across, the picture is 6 wide and 2 tall, and cell 1 fills bytes 2, 3, 8 and 9.
Bytes Mosaic(const std::vector<Cell>& cells, int cellsAcross) {
  const int w = 2 * cellsAcross, rows = 2 * int(cells.size() / cellsAcross);
  Bytes m(size_t(w) * rows);
  for (size_t i = 0; i < cells.size(); ++i) {
    const size_t cy = i / cellsAcross, cx = i % cellsAcross;
    uint8_t* p = &m[2 * cy * w + 2 * cx];
    p[0] = cells[i].y1, p[1] = cells[i].cb, p[w] = cells[i].cr, p[w + 1] = cells[i].y2;
  }
  return m;
}

TEST(CameraMatrix, MosaicToBayerWritesGRBG) {
  const Bytes src = Mosaic({{128, 128, 128, 128}, {255, 128, 128, 255}, {0, 128, 128, 0}}, 3);
  const QJPGDecoder d = StepDecoder(6, 2);
  Bytes dst(src.size());
  MosaicToBayer(&d, dst.data(), src.data(), 6, 2);
  // Each cell becomes G R over B G, so the all-128 cell gives 132, 135 over 124, 132.
  EXPECT_EQ(dst, (Bytes{132, 135, 255, 255, 0, 0, 124, 132, 248, 255, 0, 0}));
}

// MosaicToBGR24Half, PackedYCbCrToBGR24 and the Bayer cell agree on every luma value.
TEST(CameraMatrix, HalfPackedAndBayerAgree) {
  const Bytes chroma = RandomBytes(512, 7);
  std::vector<Cell> cells;
  Bytes packed;
  for (int y = 0; y < 256; ++y) {
    cells.push_back({uint8_t(y), chroma[2 * y], chroma[2 * y + 1], uint8_t(255 - y)});
    // Only Y1 goes into the packed stream, so the equality below ties the half-size output to Y1
    // alone.
    packed.insert(packed.end(), {uint8_t(y), chroma[2 * y], chroma[2 * y + 1]});
  }
  const Bytes mosaic = Mosaic(cells, 16);  // 32 x 32
  const QJPGDecoder d = StepDecoder(32, 32);
  Bytes half(3 * 256), fromPacked(3 * 256), bayer(mosaic.size());
  MosaicToBGR24Half(&d, half.data(), mosaic.data(), 32, 32);
  PackedYCbCrToBGR24(&d, fromPacked.data(), packed.data(), 16, 16);
  MosaicToBayer(&d, bayer.data(), mosaic.data(), 32, 32);
  EXPECT_EQ(half, fromPacked);
  for (int i = 0; i < 256; ++i) {
    const size_t top = 2 * (i / 16) * 32 + 2 * (i % 16);
    EXPECT_EQ(half[3 * i], bayer[top + 32]) << i;     // B
    EXPECT_EQ(half[3 * i + 1], bayer[top]) << i;      // G
    EXPECT_EQ(half[3 * i + 2], bayer[top + 1]) << i;  // R
  }
}

}  // namespace
}  // namespace norvex
