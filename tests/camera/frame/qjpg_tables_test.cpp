/*
 * Checks the lookup tables at fixed entries: the two clamp tables indexed by signed offsets, the
 * camera-matrix, YCC-to-RGB and RGB-to-YCC product tables and their rounding, the grey-world
 * limits, and the camera cell conversion built on the sample clamp.
 */
#include "codec/camera/frame/qjpg_tables.h"

#include <gtest/gtest.h>

#include "codec/camera/frame/clamp_tables.h"

namespace norvex {
namespace {

// SampleClamp is read from -256 to 511 and saturates at 0 and 255; DetailClamp is read from -384
// to 383 and saturates at -128 and 128.
TEST(ClampTables, EndsAndMiddle) {
  const uint8_t* sc = SampleClamp();
  EXPECT_EQ(sc[-256], 0);
  EXPECT_EQ(sc[-1], 0);
  EXPECT_EQ(sc[0], 0);
  EXPECT_EQ(sc[137], 137);
  EXPECT_EQ(sc[255], 255);
  EXPECT_EQ(sc[256], 255);
  EXPECT_EQ(sc[511], 255);
  const int32_t* dc = DetailClamp();
  EXPECT_EQ(dc[-384], -128);
  EXPECT_EQ(dc[-129], -128);
  EXPECT_EQ(dc[-128], -128);
  EXPECT_EQ(dc[-5], -5);
  EXPECT_EQ(dc[127], 127);
  EXPECT_EQ(dc[128], 128);  // the top value is 128, not 127
  EXPECT_EQ(dc[383], 128);
}

// Index 128 is the chroma centre, so each chroma table is zero there; G2_B[1] shows the rounding:
// adding 0.5 then truncating gives -909 for -910.221312.
TEST(QJPGTables, RoundingFollowsTheCoefficientSign) {
  const CameraMatrixTableSet& m = QJPGTables.CameraMatrix;
  EXPECT_EQ(m.R_Cb[0], 24483);  // true rounding would give 24484
  EXPECT_EQ(m.R_Cb[255], -24293);
  EXPECT_EQ(m.R_Cb[128], 0);
  EXPECT_EQ(m.G2_B[1], -909);  // trunc(0.5 - 910.221312)
  EXPECT_EQ(m.G2_R[3], -6144);
  EXPECT_EQ(m.R_Y[1], 4326);
  EXPECT_EQ(m.G2_Y2[255], 1857085);
  const YccToRgbTableSet& r = QJPGTables.YccToRgb;
  EXPECT_EQ(r.CrToRed[0], -735051);
  EXPECT_EQ(r.CrToRed[128], 0);
  EXPECT_EQ(r.CbToGreen[128], 0);
  EXPECT_EQ(r.CrToGreen[128], 0);
  EXPECT_EQ(r.CbToBlue[128], 0);
  EXPECT_EQ(r.CbToBlue[255], 921780);  // trunc(7258.112 * 127)
  const RgbToYccTableSet& f = QJPGTables.RgbToYcc;
  EXPECT_EQ(f.Y_R[255], 312300);
  EXPECT_EQ(f.Cb_R[255], -176204);
  EXPECT_EQ(f.Cb_B[255], f.Cr_R[255]);
  EXPECT_EQ(QJPGTables.SaturationMain[1], 6554);
  EXPECT_EQ(QJPGTables.SaturationCross[1], -1229);
  EXPECT_EQ(QJPGTables.SaturationCross[0], 0);
}

// At index 255 the blue maximum would be 332 and is clamped to 255.
TEST(QJPGTables, GreyWorldLimits) {
  EXPECT_EQ(QJPGTables.GreyWorldRedMin[100], 72);
  EXPECT_EQ(QJPGTables.GreyWorldRedMax[100], 120);
  EXPECT_EQ(QJPGTables.GreyWorldBlueMin[101], 83);  // 82.82 rounds up
  EXPECT_EQ(QJPGTables.GreyWorldBlueMax[101], 131);
  EXPECT_EQ(QJPGTables.GreyWorldBlueMax[255], 255);  // clamped from 332
  EXPECT_EQ(QJPGTables.GreyWorldRedMin[0], 0);
}

// Mosaic cells (Y1, Cb, Cr, Y2) through the camera matrix: G, R, B and the second G.
TEST(QJPGTables, CameraCells) {
  const uint8_t* sc = SampleClamp();
  struct Case {
    int y1, cb, cr, y2, g, r, b, g2;
  } cases[] = {
      {128, 128, 128, 128, 132, 135, 124, 132},
      {255, 128, 128, 255, 255, 255, 248, 255},
      {0, 128, 128, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Red and blue are computed first because the second green is derived from Y2 together with
    // them.
    const uint8_t r = CameraRed(sc, c.y1, c.cb, c.cr), b = CameraBlue(sc, c.y1, c.cb);
    EXPECT_EQ(CameraGreen(sc, c.y1, c.cb, c.cr), c.g) << c.y1;
    EXPECT_EQ(r, c.r) << c.y1;
    EXPECT_EQ(b, c.b) << c.y1;
    EXPECT_EQ(CameraSecondGreen(sc, c.y2, r, b), c.g2) << c.y1;
  }
}

}  // namespace
}  // namespace norvex
