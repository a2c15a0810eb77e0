// Checks of the test-side frame writer against the library's independent pieces.
#include "tests/support/qjpg_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "codec/camera/frame/clamp_tables.h"
#include "codec/camera/frame/qjpg_format.h"
#include "codec/camera/pipeline/camera_matrix.h"

namespace norvex {
namespace {

// Cells made for target colours come back through the library's camera matrix within rounding.
TEST(FrameWriter, CellPlanesInvertTheCameraMatrix) {
  // One cell per 2x2 block: a 32x16 frame has 16 * 8 = 128 cells, each stored as R, G, B and a
  // second G.
  const int W = 32, H = 16, cells = (W / 2) * (H / 2);
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> dist(40, 210);
  std::vector<uint8_t> rgbg;
  for (int i = 0; i < cells; ++i) {
    const int r = dist(rng), g = dist(rng), b = dist(rng);
    // The second G is G offset by dist / 8 - 16, that is by -11 to +10 for draws of 40 to 210,
    // then clamped to 0..255.
    rgbg.insert(rgbg.end(), {uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(std::clamp(g + dist(rng) / 8 - 16, 0, 255))});
  }
  const std::vector<uint8_t> mosaic = qjpgtest::LayoutPlanes(qjpgtest::PlanesFromCells(0, rgbg.data(), W, H));
  QJPGDecoder d{};
  d.sampleClamp = SampleClamp();
  d.decodeWidth = W;
  d.decodeHeight = H;
  // The BGR output has one pixel per cell, the Bayer output one byte per frame pixel.
  std::vector<uint8_t> bgr(3 * cells), bayer(W * H);
  MosaicToBGR24Half(&d, bgr.data(), mosaic.data(), W, H);
  MosaicToBayer(&d, bayer.data(), mosaic.data(), W, H);
  for (int i = 0; i < cells; ++i) {
    const int x = i % (W / 2), y = i / (W / 2);
    // The half-size output is in BGR order: byte 2 is red, byte 1 green, byte 0 blue.
    EXPECT_NEAR(bgr[3 * i + 2], rgbg[4 * i], 2) << "R of cell " << i;
    EXPECT_NEAR(bgr[3 * i + 1], rgbg[4 * i + 1], 2) << "G of cell " << i;
    EXPECT_NEAR(bgr[3 * i], rgbg[4 * i + 2], 2) << "B of cell " << i;
    // The second green lands at the odd row and odd column of the cell's 2x2 square, and is
    // allowed a tolerance of 3 instead of 2.
    EXPECT_NEAR(bayer[(2 * y + 1) * W + 2 * x + 1], rgbg[4 * i + 3], 3) << "second G of cell " << i;
  }
}

TEST(FrameWriter, HeaderAndStreamFormat) {
  // The writer packs mode 6, set 3 and mirror into the same 0x1B08 word that the format test
  // decodes.
  EXPECT_EQ(qjpgtest::FrameFlags(6, 3, kFrameMirror), 0x1B08u);
  const std::vector<uint8_t> payload = {1, 2, 3, 0xFF, 0xD9};
  // The 14-byte header holds length 5, the flags, tone 2050 as 02 08, 7 and 300 as 2C 01, followed
  // by the payload.
  EXPECT_EQ(qjpgtest::MakeFrame(payload, 0x1B08, 2050, 7, 300),
            (std::vector<uint8_t>{5, 0, 0, 0, 0x08, 0x1B, 0, 0, 0x02, 0x08, 7, 0, 0x2C, 0x01, 1, 2, 3, 0xFF, 0xD9}));
  EXPECT_EQ(qjpgtest::MakeFrame(payload, 0, 0, 0, 0, 2)[0], 2);  // a payloadLength of one's own

  // The stream format carries the QJPG FourCC and stores the mode and quant set in
  // biYPelsPerMeter.
  const BITMAPINFOHEADER f = qjpgtest::MakeStreamFormat(352, 288, ReducedFrames, 6, 3);
  EXPECT_EQ(f.biCompression, MakeFourCC('Q', 'J', 'P', 'G'));
  EXPECT_EQ(StreamFrameMode(f.biYPelsPerMeter), 6u);
  EXPECT_EQ(StreamQuantSet(f.biYPelsPerMeter), 3u);
  for (const uint32_t flags : {0u, 1u, 8u, 9u}) {
    int fw, fh;
    qjpgtest::FrameSizeFor(352, 288, flags, &fw, &fh);
    const QJPGSizes s = ComputeQJPGSizes(352, 288, flags);
    EXPECT_EQ(fw, s.decodeWidth) << flags;
    EXPECT_EQ(fh, s.decodeHeight) << flags;
  }
}

TEST(FrameWriter, PayloadEndsAsTheFormatSays) {
  // Every coded byte FF is followed by 00; the last coded byte is padded with 1-bits; FF D9 closes.
  const qjpgtest::FramePlanes planes = qjpgtest::PlanesFromRgb(5, qjpgtest::SmoothRgb(48, 32).data(), 48, 32);
  qjpgtest::PayloadOptions o;
  o.quantSet = 3;
  const std::vector<uint8_t> p = qjpgtest::EncodePayload(planes, o);
  ASSERT_GE(p.size(), 3u);
  EXPECT_EQ(p[p.size() - 2], 0xFF);
  EXPECT_EQ(p[p.size() - 1], 0xD9);
  // The scan stops two bytes early, so the FF of the closing FF D9 is not held to the stuffing
  // rule.
  for (size_t i = 0; i + 2 < p.size(); ++i) {
    if (p[i] == 0xFF) {
      EXPECT_EQ(p[i + 1], 0) << i;
    }
  }
  // ZeroPadding at fault byte 2 adds two bytes, and the byte third from the end becomes zero.
  o.fault = qjpgtest::Fault::ZeroPadding;
  o.faultByte = 2;
  const std::vector<uint8_t> padded = qjpgtest::EncodePayload(planes, o);
  EXPECT_EQ(padded.size(), p.size() + 2);
  EXPECT_EQ(padded[padded.size() - 3], 0);
}

}  // namespace
}  // namespace norvex
