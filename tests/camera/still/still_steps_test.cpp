// The still-image picture steps alone, on small pictures with known values.
#include "codec/camera/still/still_steps.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "codec/camera/frame/clamp_tables.h"
#include "codec/camera/pipeline/demosaic.h"
#include "codec/core/cpu_features.h"
#include "tests/camera/still/still_test_util.h"

namespace {

using namespace norvex::still;
using stilltest::Context;
using Bytes = std::vector<uint8_t>;

// Builds a mosaic of 2x2 cells. Even rows alternate y1 at even x and cb at odd x, and odd rows
// alternate cr at even x and y2 at odd x, so for w = 8 row 0 reads y1,cb,y1,cb,... and row 1 reads
// cr,y2,cr,y2,....
Bytes Cells(int w, int h, uint8_t y1, uint8_t cb, uint8_t cr, uint8_t y2) {
  Bytes c(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) c[y * w + x] = (y & 1) ? ((x & 1) ? y2 : cr) : ((x & 1) ? cb : y1);
  return c;
}

// Interleaved three-byte pixels with every byte set to v, so 16 pixels give 48 bytes.
Bytes GreyPicture(size_t pixels, uint8_t v) { return Bytes(3 * pixels, v); }

TEST(StillSteps, MosaicToGreyUsesTheLumaSites) {
  const int w = 8, h = 6;
  auto c = Context(w, h);
  Bytes out(3 * w * h, 0);
  // With Y1 at 100 and Y2 at 200, a site that averages two Y1 and two Y2 comes out at 150. So each
  // expected value shows which luma neighbours that site takes.
  const Bytes cells = Cells(w, h, 100, 7, 9, 200);
  MosaicToGrey(c.get(), out.data(), cells.data());
  auto v = [&](int y, int x) { return out[3 * (y * w + x)]; };
  // Every output pixel repeats one grey level in all three channels.
  for (int i = 0; i < w * h; ++i) ASSERT_TRUE(out[3 * i] == out[3 * i + 1] && out[3 * i] == out[3 * i + 2]);
  EXPECT_EQ(v(0, 0), 100);
  EXPECT_EQ(v(1, 1), 200);
  EXPECT_EQ(v(0, 3), 100);      // row 0: between two Y1
  EXPECT_EQ(v(0, w - 1), 100);  // last of row 0: its left neighbour
  EXPECT_EQ(v(2, 3), 150);      // inner chroma sites: two Y1 and two Y2
  EXPECT_EQ(v(3, 2), 150);
  EXPECT_EQ(v(1, 0), 100);      // column 0 of an odd row: the Y1 above and below
  EXPECT_EQ(v(2, w - 1), 150);  // (Y1 left + Y2 above + 1) >> 1
  EXPECT_EQ(v(h - 1, 0), 150);  // (Y2 right + Y1 above + 1) >> 1
  EXPECT_EQ(v(h - 1, 2), 200);  // last row: the Y2 on either side

  // Both luma values are 200 and the chroma values sit at the extremes. Every byte staying 200
  // shows that chroma samples never reach the grey result.
  const Bytes flat = Cells(w, h, 200, 0, 255, 200);
  MosaicToGrey(c.get(), out.data(), flat.data());
  for (uint8_t b : out) ASSERT_EQ(b, 200);
}

TEST(StillSteps, DemosaicBordersAndFlatPictures) {
  const int w = 10, h = 8;
  auto c = Context(w, h);
  Bytes mosaic(w * h, 100), out(3 * w * h);
  // A flat mosaic must stay flat everywhere, border pixels included.
  DemosaicGRBG(c.get(), out.data(), mosaic.data());
  for (uint8_t b : out) ASSERT_EQ(b, 100);

  mosaic.assign(w * h, 0);
  mosaic[3] = 201;  // an R site of row 0
  DemosaicGRBG(c.get(), out.data(), mosaic.data());
  // Channel 2 carries red. The lone R site keeps 201, and its neighbours at x 2 and 4 take the
  // mean of the R sites on either side, 0 and 201, rounded down to 100.
  EXPECT_EQ(out[3 * 3 + 2], 201);
  EXPECT_EQ(out[3 * 2 + 2], 100);
  EXPECT_EQ(out[3 * 4 + 2], 100);

  std::mt19937 rng(5);
  for (uint8_t& s : mosaic) s = static_cast<uint8_t>(rng());
  DemosaicGRBG(c.get(), out.data(), mosaic.data());
  // On random input, column 0 repeats column 1 on each inner row. On even rows the last column
  // also repeats the one before it.
  for (int y = 2; y < h - 2; ++y) {
    const uint8_t* row = out.data() + 3 * w * y;
    EXPECT_TRUE(std::equal(row, row + 3, row + 3)) << y;
    if ((y & 1) == 0) {
      EXPECT_TRUE(std::equal(row + 3 * (w - 2), row + 3 * (w - 1), row + 3 * (w - 1))) << y;
    }
  }
}

// Inside the two-pixel border the kernels are the frame decoder's edge-directed ones (phase 0).
TEST(StillSteps, DemosaicInteriorMatchesTheEdgeDirectedKernels) {
  const int w = 24, h = 14;
  auto c = Context(w, h);
  std::mt19937 rng(11);
  Bytes mosaic(w * h), ours(3 * w * h), frame(3 * w * h);
  // About one site in three is fully random, and the rest lie in 120..139. This mixes flat
  // stretches with sharp edges for the direction choice.
  for (uint8_t& s : mosaic) s = static_cast<uint8_t>(rng() % 3 == 0 ? rng() : 120 + rng() % 20);
  DemosaicGRBG(c.get(), ours.data(), mosaic.data());
  auto decoder = std::make_unique<norvex::QJPGDecoder>();
  // The frame kernel reads its clamps through the decoder, so both tables are set before the call.
  decoder->sampleClamp = norvex::SampleClamp();
  decoder->detailClamp = norvex::DetailClamp();
  norvex::DemosaicEdgeDirectedC(decoder.get(), frame.data(), mosaic.data(), w, h, 0);
  // Only sites at least two pixels from every edge are compared, because the border rules differ
  // from the frame decoder's.
  for (int y = 2; y < h - 2; ++y)
    for (int x = 2; x < w - 2; ++x)
      for (int k = 0; k < 3; ++k) ASSERT_EQ(ours[3 * (y * w + x) + k], frame[3 * (y * w + x) + k]) << y << "," << x;
}

// The vector form of the inner columns against the per-site kernels, at widths around its 16-site steps.
TEST(StillSteps, DemosaicVectorFormMatchesThePlainOne) {
  // The vector path exists only with AVX2, so without it the comparison has nothing to test.
  if (!(norvex::CpuFeatures() & norvex::kCpuAvx2))
    GTEST_SKIP() << "AVX2 not run: this processor or NORVEX_CPU_MASK does not offer it";
  std::mt19937 rng(3);
  for (int w : {4, 18, 20, 34, 36, 66, 130}) {
    const int h = 10;
    auto c = Context(w, h);
    Bytes mosaic(w * h), plain(3 * w * h), fast(3 * w * h);
    for (uint8_t& s : mosaic) s = static_cast<uint8_t>(rng() % 4 == 0 ? rng() : 100 + rng() % 40);
    DemosaicGRBGPlain(c.get(), plain.data(), mosaic.data());
    DemosaicGRBG(c.get(), fast.data(), mosaic.data());
    EXPECT_EQ(fast, plain) << w;
  }
}

// w = 4 and h = 2 give 8 luma bytes, then one 2x1 U plane at bytes 8..9 and one V plane at bytes
// 10..11.
TEST(StillSteps, RgbToYuv420AndBack) {
  const int w = 4, h = 2;
  auto c = Context(w, h);
  Bytes rgb(3 * w * h), yuv(w * h * 3 / 2);
  for (int i = 0; i < w * h; ++i) {
    // i % 4 < 2 picks pixels 0 and 1 of each row. Channel 2 is red, so red pixels are (0,0,255)
    // and white ones are (255,255,255).
    const bool red = i % 4 < 2;  // the left 2x2 block red, the right one white
    rgb[3 * i] = red ? 0 : 255, rgb[3 * i + 1] = red ? 0 : 255, rgb[3 * i + 2] = 255;
  }
  RgbToYuv420(c.get(), yuv.data(), rgb.data());
  EXPECT_EQ(yuv[0], 76);
  EXPECT_EQ(yuv[2], 255);
  // The red block's U moves away from 128, while the white block's chroma stays neutral at 128.
  EXPECT_EQ(yuv[8], 89);  // U
  EXPECT_EQ(yuv[9], 128);
  EXPECT_EQ(yuv[10], 239);  // V
  EXPECT_EQ(yuv[11], 128);

  // Chroma terms truncate toward zero: u 200 gives +141 blue, -26 green, -2 red.
  Bytes planes = {100, 100, 100, 100, 100, 100, 100, 100, 200, 128, 128, 128};
  Bytes back(3 * w * h);
  Yuv420ToRgb(c.get(), back.data(), planes.data());
  // Channel order is blue, green, red: 100+141, 100-26, 100-2.
  EXPECT_EQ(Bytes(back.begin(), back.begin() + 3), (Bytes{241, 74, 98}));
  // Pixel 2 lies under the neutral U sample, so it stays grey.
  EXPECT_EQ(Bytes(back.begin() + 6, back.begin() + 9), (Bytes{100, 100, 100}));
}

TEST(StillSteps, SharpenLumaSpikeAndSmallPlanes) {
  const int w = 9, h = 9;
  auto c = Context(w, h);
  Bytes plane(w * h, 100);
  // On a flat plane every difference is zero, so even a zero threshold changes nothing.
  SharpenLuma(c.get(), plane.data(), 6, 0);
  EXPECT_EQ(plane, Bytes(w * h, 100));
  plane[4 * w + 4] = 110;
  SharpenLuma(c.get(), plane.data(), 6, 6);
  EXPECT_EQ(plane[4 * w + 4], 113);  // d = 9, 9 x 6 / 16 = 3
  EXPECT_EQ(plane[4 * w + 5], 100);  // d = -1 stays under the threshold
  plane[4 * w + 4] = 110;
  // A threshold of 10 lies above the spike's difference of 9, so the spike is left as it is.
  SharpenLuma(c.get(), plane.data(), 6, 10);
  EXPECT_EQ(plane[4 * w + 4], 110);

  // In a plane only 4 wide, a 200 spike survives even at threshold 0.
  auto small = Context(4, 9);
  Bytes narrow(4 * 9, 100);
  narrow[4 * 4 + 2] = 200;
  const Bytes before = narrow;
  SharpenLuma(small.get(), narrow.data(), 6, 0);
  EXPECT_EQ(narrow, before);
}

TEST(StillSteps, SmoothChromaEdgesAndMeans) {
  const int w = 8, h = 6, cw = 4, ch = 3;
  auto c = Context(w, h);
  Bytes src(w * h * 3 / 2), dst(src.size(), 0);
  // i * 7 % 251 gives neighbouring samples distinct values, so any averaging shows up.
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 7 % 251);
  SmoothChroma(c.get(), dst.data(), src.data());
  // The luma plane is copied through untouched.
  EXPECT_TRUE(std::equal(src.begin(), src.begin() + w * h, dst.begin()));
  // The Cb plane starts at w*h and the Cr plane at w*h*5/4. Each is a 4x3 plane.
  for (size_t plane : {size_t(w * h), size_t(w * h * 5 / 4)}) {
    auto s = [&](int y, int x) { return int(src[plane + y * cw + x]); };
    auto d = [&](int y, int x) { return int(dst[plane + y * cw + x]); };
    for (int y = 0; y < ch; ++y) {
      // The first and last columns of each chroma plane are copied unchanged.
      EXPECT_EQ(d(y, 0), s(y, 0));
      EXPECT_EQ(d(y, cw - 1), s(y, cw - 1));
    }
    // A top-row sample takes the truncated mean of itself and its two horizontal neighbours. An
    // inner sample takes the mean of the five sites in a plus shape.
    EXPECT_EQ(d(0, 1), (s(0, 0) + s(0, 1) + s(0, 2)) / 3);
    EXPECT_EQ(d(ch - 1, 2), (s(ch - 1, 1) + s(ch - 1, 2) + s(ch - 1, 3)) / 3);
    EXPECT_EQ(d(1, 1), (s(0, 1) + s(2, 1) + s(1, 0) + s(1, 1) + s(1, 2)) / 5);
  }
}

TEST(StillSteps, GammaCurveAndGreyPictures) {
  auto c = Context(4, 2);
  SelectGammaCurve(c.get());
  // Context sets gammaLevel to 2048. Lowering it to 1000 brightens the curve: 64 becomes 125 and
  // 128 becomes 180.
  c->gammaLevel = 1000;
  Bytes p = {64, 64, 64, 128, 128, 128, 64, 64, 64, 128, 128, 128,
             64, 64, 64, 128, 128, 128, 64, 64, 64, 128, 128, 128};
  GammaExposureWhiteBalance(c.get(), p.data());
  EXPECT_EQ(p[0], 125);
  EXPECT_EQ(p[3], 180);

  // Grey 100 with no tone curve: passes every cast test, gains of 1, and saturation keeps grey.
  auto g = Context(4, 4);
  SelectGammaCurve(g.get());
  g->saturationEnable = 1;
  Bytes grey = GreyPicture(16, 100);
  GammaExposureWhiteBalance(g.get(), grey.data());
  EXPECT_EQ(g->saturationEnable, 1u);
  EXPECT_EQ(grey, GreyPicture(16, 100));
  EXPECT_EQ(g->lumaMean, 158u);  // the mean of the tone-mapped levels (curve at 100)
  ApplySaturation(g.get(), grey.data());
  EXPECT_EQ(grey, GreyPicture(16, 100));
}

TEST(StillSteps, RedCastClearsSaturationOnlyWithoutTheSceneFlag) {
  for (uint32_t scene : {0u, 1u}) {
    auto c = Context(2, 2);
    SelectGammaCurve(c.get());
    c->saturationEnable = 1;
    c->sceneFlag = scene;
    Bytes p;
    // Red is channel 2, so each pixel carries a red cast of 140 against 100.
    for (int i = 0; i < 4; ++i) p.insert(p.end(), {100, 100, 140});
    GammaExposureWhiteBalance(c.get(), p.data());
    // The red cast clears saturationEnable only when sceneFlag is 0. With sceneFlag 1 the enable
    // stays at 1.
    EXPECT_EQ(c->saturationEnable, scene) << scene;
  }
}

TEST(StillSteps, WhiteBalanceGainsSoftenedAndHeld) {
  struct Case {
    uint32_t scene;
    uint64_t lumaSum, sums[3];
    uint32_t gains[3];
  };
  // Gains are fixed point with 1048576 as 1.0. 838860 is about 0.8, which is lumaSum 800 over a
  // channel sum of 1000, 943718 is about 0.9, 2097152 is 2.0 and 524288 is 0.5.
  const Case cases[] = {
      // blue 0.8 -> 0.9 and green 0.8 -> 0.9 without the scene flag, red 0.8 kept; 3 held to 2
      {0, 800, {1000, 1000, 1000}, {943718, 943718, 838860}},
      {1, 800, {1000, 1000, 1000}, {838860, 838860, 838860}},
      {0, 3000, {1000, 1000, 1000}, {2097152, 2097152, 2097152}},
      {1, 100, {1000, 0, 1000}, {524288, 524288, 524288}},  // 0.1 held to 0.5, an empty channel 0.5
  };
  for (const Case& k : cases) {
    uint32_t g[3];
    WhiteBalanceGains(k.scene, k.lumaSum, k.sums, g);
    EXPECT_EQ(std::vector<uint32_t>(g, g + 3), std::vector<uint32_t>(k.gains, k.gains + 3)) << k.lumaSum;
  }
}

TEST(StillSteps, AnalyseMosaicRedOverBlue) {
  struct Case {
    uint8_t red, blue;
    uint32_t sensorByte;
    uint32_t scene, redOverBlue;
  };
  // Red 125 over blue 100 sets redOverBlue, but 124 does not. Sensor byte 0x80 leaves both flags
  // at 0.
  const Case cases[] = {{125, 100, 0x7F, 1, 1}, {124, 100, 0x7F, 1, 0}, {125, 100, 0x80, 0, 0}};
  for (const Case& k : cases) {
    auto c = Context(4, 4);
    // The sensor byte sits in bits 16..23 of sensorWord.
    c->sensorWord = k.sensorByte << 16;
    Bytes m(16, 50);
    for (int y = 0; y < 4; y += 2)
      for (int x = 0; x < 4; x += 2) m[y * 4 + x + 1] = k.red, m[(y + 1) * 4 + x] = k.blue;
    AnalyseMosaic(c.get(), m.data());
    EXPECT_EQ(c->sceneFlag, k.scene);
    EXPECT_EQ(c->redOverBlue, k.redOverBlue) << int(k.red);
  }
}

TEST(StillSteps, AutoLevelsStretchesOrLeavesAlone) {
  auto c = Context(4, 1);
  Bytes p = {10, 10, 10, 10, 10, 10, 240, 240, 240, 240, 240, 240};
  Bytes q = p;
  AutoLevels(c.get(), q.data());
  EXPECT_EQ(q, p);  // autoLevels 0
  c->autoLevels = 1;
  // With autoLevels on, the channel range 10..240 is stretched: 10 maps to 0 and 240 to 253.
  AutoLevels(c.get(), q.data());
  EXPECT_EQ(q[0], 0);
  EXPECT_EQ(q[6], 253);  // (230 x 2251 + 1024) >> 11
  // Green spans only 100..149. Stretching those 49 levels would need a gain above 2, so the whole
  // picture is left unchanged.
  Bytes narrow = {10, 100, 10, 10, 149, 10, 240, 100, 240, 240, 149, 240};
  const Bytes before = narrow;
  AutoLevels(c.get(), narrow.data());
  EXPECT_EQ(narrow, before);  // green's gain would pass 2
}

TEST(StillSteps, SaturationMatrices) {
  struct Case {
    uint32_t scene, enable, redOverBlue;
    Bytes in, out;
  };
  // Red is channel 2. Without sceneFlag the gain is 1.6, so 100 becomes 160 and 200 clamps at 255.
  // With sceneFlag, enable and redOverBlue the gain is 1.4. With sceneFlag and enable but no
  // redOverBlue it is 1.6. With sceneFlag but enable cleared, red passes through unchanged.
  const Case cases[] = {
      {0, 0, 0, {0, 0, 200}, {0, 0, 255}}, {0, 0, 0, {0, 0, 100}, {0, 0, 160}}, {1, 1, 1, {0, 0, 100}, {0, 0, 140}},
      {1, 1, 0, {0, 0, 100}, {0, 0, 160}}, {1, 0, 1, {0, 0, 100}, {0, 0, 100}},
  };
  for (const Case& k : cases) {
    auto c = Context(1, 1);
    c->sceneFlag = k.scene, c->saturationEnable = k.enable, c->redOverBlue = k.redOverBlue;
    Bytes p = k.in;
    ApplySaturation(c.get(), p.data());
    EXPECT_EQ(p, k.out) << k.scene << k.enable << k.redOverBlue;
  }
}

TEST(StillSteps, ExpandReducedRawRebuildsGreen) {
  const int w = 6, h = 4;
  // Pair 0: full row, then B samples; pair 1 likewise (the last pair).
  const Bytes src = {100, 1, 50, 2, 95, 3, /**/ 11, 12, 13, /**/ 130, 4, 100, 5, 55, 6, /**/ 21, 22, 23};
  Bytes out(w * h, 0);
  ExpandReducedRaw(out.data(), src.data(), w, h);
  // The first row of each pair is copied verbatim.
  EXPECT_EQ(Bytes(out.begin(), out.begin() + w), Bytes(src.begin(), src.begin() + w));
  // The second row's even columns take the three stored B samples in order.
  EXPECT_EQ(out[w + 0], 11);
  EXPECT_EQ(out[w + 2], 12);
  EXPECT_EQ(out[w + 4], 13);
  EXPECT_EQ(out[w + 1], 100);                            // |100-100| = 0, |50-130| = 80: along the first diagonal
  EXPECT_EQ(out[w + 3], (50 + 95 + 100 + 55 + 2) >> 2);  // 5 against 5: all four
  EXPECT_EQ(out[w + 5], (95 + 55 + 1) >> 1);             // last column: above and below
  EXPECT_EQ(out[3 * w + 0], 21);
  EXPECT_EQ(out[3 * w + 1], 130);  // last pair: the sample left of it in the row above
  EXPECT_EQ(out[3 * w + 5], 55);
}

TEST(StillSteps, ComponentsToMosaicFlatCells) {
  auto c = Context(4, 2);
  const Bytes cells = Cells(4, 2, 128, 128, 128, 128);
  Bytes out(8, 0);
  ComponentsToMosaic(c.get(), out.data(), cells.data());
  // A flat 128 input does not give a flat mosaic. Row 0 alternates 132 and 135, and row 1
  // alternates 125 and 132.
  EXPECT_EQ(out, (Bytes{132, 135, 132, 135, 125, 132, 125, 132}));
}

}  // namespace
