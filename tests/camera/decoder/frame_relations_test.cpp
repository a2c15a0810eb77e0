// Relations between decodes: flags that move pixels, per-frame modes, scaled streams, the tone curve,
// the grey world and short parameter records.
#include <gtest/gtest.h>

#include <cstring>

#include "codec/camera/frame/clamp_tables.h"
#include "codec/camera/frame/decoder_record.h"
#include "codec/camera/frame/qjpg_format.h"
#include "codec/camera/frame/qjpg_tables.h"
#include "codec/camera/pipeline/camera_matrix.h"
#include "codec/camera/pipeline/mirror_rotate.h"
#include "codec/camera/pipeline/post_process.h"
#include "codec/camera/pipeline/tone_curve.h"
#include "codec/camera/pipeline/ycc_convert.h"
#include "codec/core/color_tables.h"
#include "tests/camera/decoder/frame_test_util.h"

namespace {

using namespace qjpgtest;

constexpr int kW = 64, kH = 32;

PayloadOptions Set(int quantSet) {
  PayloadOptions o;
  o.quantSet = quantSet;
  return o;
}

FramePlanes Picture(int mode, int w = kW, int h = kH) {
  const std::vector<uint8_t> rgb = SmoothRgb(w, h);
  if (mode >= 4) return PlanesFromRgb(mode, rgb.data(), w, h);
  std::vector<uint8_t> cells;
  for (int y = 0; y < h; y += 2)
    for (int x = 0; x < w; x += 2) {
      const uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
      cells.insert(cells.end(), {p[0], p[1], p[2], p[1]});
    }
  return PlanesFromCells(mode, cells.data(), w, h);
}

TEST(FrameRelations, MirrorAndRotateMovePixelsOnly) {
  const FramePlanes yuv = Picture(6);
  Stream s(kW, kH, 0, 6, 3);
  ASSERT_EQ(s.Decode(FrameOf(yuv, Set(3)), qjpgtest::kYUY2), 0);
  const std::vector<uint8_t> plain = s.out;
  std::vector<uint8_t> mirrored = plain, turned = plain;
  norvex::MirrorYUY2(mirrored.data(), kW, kH);
  norvex::RotateYUY2(turned.data(), kW, kH);
  ASSERT_EQ(s.Decode(FrameOf(yuv, Set(3), 0x8), qjpgtest::kYUY2), 0);
  EXPECT_EQ(s.out, mirrored);
  ASSERT_EQ(s.Decode(FrameOf(yuv, Set(3), 0x10), qjpgtest::kYUY2), 0);
  EXPECT_EQ(s.out, turned);
  // Both together turn the picture upside down: the rows reversed, each row as it was.
  ASSERT_EQ(s.Decode(FrameOf(yuv, Set(3), 0x18), qjpgtest::kYUY2), 0);
  EXPECT_EQ(s.out, Flipped(plain, 2 * kW));

  // Mosaic frames mirror their BGR picture in both pipelines and ignore rotate180.
  for (uint32_t quality : {0u, uint32_t{kQJPGHighQuality}}) {
    for (uint32_t openFlags : {0u, uint32_t{norvex::DoubleSize}}) {
      const int w = openFlags ? kW / 2 : kW, h = openFlags ? kH / 2 : kH;
      Stream m(w, h, openFlags, 2, 3);
      const FramePlanes mosaic = Picture(2);
      ASSERT_EQ(m.Decode(FrameOf(mosaic, Set(3)), 0, quality), 0);
      std::vector<uint8_t> expected = m.out;
      norvex::MirrorBGR24(expected.data(), w, h);
      const std::vector<uint8_t> unmirrored = m.out;
      ASSERT_EQ(m.Decode(FrameOf(mosaic, Set(3), 0x8), 0, quality), 0);
      EXPECT_EQ(m.out, expected) << "quality " << quality << " flags " << openFlags;
      ASSERT_EQ(m.Decode(FrameOf(mosaic, Set(3), 0x10), 0, quality), 0);
      EXPECT_EQ(m.out, unmirrored);
    }
  }
  // Modes 4, 5 and 7 ignore both flags.
  for (int mode : {4, 5, 7}) {
    Stream p(kW, kH, 0, uint32_t(mode), 3);
    const FramePlanes planes = Picture(mode);
    ASSERT_EQ(p.Decode(FrameOf(planes, Set(3))), 0);
    const std::vector<uint8_t> plainBgr = p.out;
    ASSERT_EQ(p.Decode(FrameOf(planes, Set(3), 0x18)), 0);
    EXPECT_EQ(p.out, plainBgr) << "mode " << mode;
  }
}

TEST(FrameRelations, ModeInFrameTakesModeAndSetFromEveryFrame) {
  struct Step {
    int mode, set;
  };
  const Step steps[] = {{6, 3}, {7, 0}, {2, 5}, {6, 3}, {4, 1}};
  Stream perFrame(kW, kH, norvex::ModeInFrame, 5, 0);  // the stream's own mode and set are not used
  for (const Step& step : steps) {
    const auto frame = FrameOf(Picture(step.mode), Set(step.set));
    Stream fixed(kW, kH, 0, uint32_t(step.mode), uint32_t(step.set));
    ASSERT_EQ(fixed.Decode(frame), 0);
    ASSERT_EQ(perFrame.Decode(frame), 0) << "mode " << step.mode;
    EXPECT_EQ(perFrame.out, fixed.out) << "mode " << step.mode;
    EXPECT_EQ(perFrame.decoder->quantSet, uint32_t(step.set));
  }
}

// DoubleSize: each 2x2 cell of the mosaic becomes one output pixel, bottom-up.
TEST(FrameRelations, DoubleSizeGivesOnePixelPerCell) {
  const int w = 32, h = 16;
  // Cells flat in 8 x 8 groups, so that with set 1 every block is DC-only and exact.
  FramePlanes planes = MakePlanes(2, 2 * w, 2 * h);
  for (int c = 0; c < 4; ++c)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int group = (y / 8) * (w / 8) + x / 8;
        planes.at(c, x, y) = static_cast<uint8_t>(c == 1   ? 60 + 20 * group
                                                  : c == 2 ? 200 - 15 * group
                                                           : 90 + 9 * group);
      }
  Stream s(w, h, norvex::DoubleSize, 2, 1);
  ASSERT_EQ(s.Decode(FrameOf(planes, Set(1))), 0);
  const uint8_t* clamp = norvex::SampleClamp();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int y1 = planes.at(0, x, y), cb = planes.at(1, x, y), cr = planes.at(2, x, y);
      const uint8_t* px = &s.out[(size_t(h - 1 - y) * w + x) * 3];
      ASSERT_EQ(px[0], norvex::CameraBlue(clamp, y1, cb)) << x << "," << y;
      ASSERT_EQ(px[1], norvex::CameraGreen(clamp, y1, cb, cr)) << x << "," << y;
      ASSERT_EQ(px[2], norvex::CameraRed(clamp, y1, cb, cr)) << x << "," << y;
    }
}

// ReducedFrames: 320 x 240 frames come out at 352 x 288, every row written, a ramp still a ramp.
TEST(FrameRelations, ReducedFramesScaleUpToTheStreamSize) {
  FramePlanes planes = MakePlanes(6, 320, 240);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) planes.at(0, x, y) = static_cast<uint8_t>(20 + x / 2);
  Stream s(352, 288, norvex::ReducedFrames, 6, 3);
  ASSERT_EQ(s.Decode(FrameOf(planes, Set(3)), qjpgtest::kYUY2), 0);
  ASSERT_EQ(s.out.size(), 2u * 352 * 288);
  for (int y = 0; y < 288; ++y) {
    const uint8_t* row = &s.out[size_t(y) * 2 * 352];
    for (int x = 1; x < 352; ++x) ASSERT_GE(int(row[2 * x]) + 2, int(row[2 * x - 2])) << x << "," << y;
    for (int x = 0; x < 352; ++x) ASSERT_LE(std::abs(int(row[2 * x]) - int(s.out[2 * x])), 2) << x << "," << y;
  }
  ASSERT_EQ(s.Decode(FrameOf(planes, Set(3))), 0);
  EXPECT_EQ(s.out.size(), 3u * 352 * 288);
  EXPECT_FALSE(s.Untouched());
}

// The frames that end with PostProcessBGR24 and a flip (mode 4, DoubleSize mosaics at high quality):
// the output is the last conversion's input (still in the work buffer) through the plain steps top-down,
// then flipped; the threshold and the cast switch take effect as in those steps.
TEST(FrameRelations, PostProcessedFramesEndWithThePlainStepsAndTheFlip) {
  struct Case {
    int mode;
    uint32_t openFlags, quality;
  };
  const Case cases[] = {{4, 0, 0}, {4, 0, kQJPGHighQuality}, {1, norvex::DoubleSize, kQJPGHighQuality}};
  for (const Case& c : cases)
    for (uint32_t enhance : {0u, 1u}) {
      const int w = kW, h = kH;
      const bool half = c.openFlags & norvex::DoubleSize;
      Stream s(w, h, c.openFlags, uint32_t(c.mode), 3);
      ASSERT_EQ(s.Decode(FrameOf(Picture(c.mode, half ? 2 * w : w, half ? 2 * h : h), Set(3), enhance, 2500, 60), 0,
                         c.quality),
                0);
      QJPGDecoder ref = *s.decoder;
      EXPECT_EQ(ref.autoLevelThreshold, 50u);
      ref.autoLevelThreshold = 60;
      ref.colorEnhance = enhance;
      std::vector<uint8_t> want(3 * size_t(w) * h);
      if (c.mode == 4 && !c.quality) {
        norvex::PackedYCbCrToBGR24C(&ref, want.data(), ref.bufferA, w, h);
      } else if (c.mode == 4) {
        // The luma where BGR24ToI420 left it (bufferA), the smoothed chroma in bufferB.
        const size_t luma = size_t(w) * h, chroma = 2 * size_t(w / 2) * (h / 2);
        std::vector<uint8_t> i420(ref.bufferA, ref.bufferA + luma);
        i420.insert(i420.end(), ref.bufferB + luma, ref.bufferB + luma + chroma);
        norvex::I420ToBGR24C(&ref, want.data(), i420.data(), w, h);
      } else {
        norvex::I420ToBGR24C(&ref, want.data(), ref.bufferB, w, h);
      }
      norvex::PostProcessBGR24Plain(&ref, want.data(), w, h);
      norvex::FlipImageRows(want.data(), w, h, 3);
      EXPECT_EQ(s.out, want) << "mode " << c.mode << " quality " << c.quality << " enhance " << enhance;
      EXPECT_EQ(s.decoder->colorEnhance, ref.colorEnhance);
    }
}

TEST(FrameRelations, ToneCurveIsBuiltOnlyWhenTheLevelChanges) {
  Stream s(kW, kH, 0, 4, 3);
  const FramePlanes planes = Picture(4);
  ASSERT_EQ(s.Decode(FrameOf(planes, Set(3), 0, 2050)), 0);
  EXPECT_EQ(s.decoder->toneLevel, 2050u);
  EXPECT_EQ(0, std::memcmp(s.decoder->toneLut, norvex::ToneCurve2, 256));
  s.decoder->toneLut[64] ^= 0x55;  // a rebuild would put it back
  ASSERT_EQ(s.Decode(FrameOf(planes, Set(3), 0, 2050)), 0);
  EXPECT_EQ(s.decoder->toneLut[64], norvex::ToneCurve2[64] ^ 0x55);
  // The caller's tone level replaces the header's only under its flag.
  QJPGDecodeParams params{0, kQJPGUseToneLevel, 0, 0, 4096, 0};
  ASSERT_EQ(s.DecodeWith(FrameOf(planes, Set(3), 0, 2050), params), 0);
  EXPECT_EQ(0, std::memcmp(s.decoder->toneLut, norvex::ToneCurve4, 256));
  params.flags = 0;
  ASSERT_EQ(s.DecodeWith(FrameOf(planes, Set(3), 0, 0), params), 0);
  EXPECT_EQ(s.decoder->toneLevel, 0u);
  EXPECT_EQ(s.decoder->toneLut[64], 64);
}

TEST(FrameRelations, GreyWorldRemovesAUniformCastOnly) {
  struct Case {
    uint8_t y, u, v;
    uint8_t outU, outV;
  };
  const Case cases[] = {
      {128, 140, 136, 128, 128},
      {128, 128, 120, 128, 127},  // the biased mean -7.5 truncates toward zero
      {128, 120, 128, 127, 128},  // and so does U's
      {128, 40, 220, 40, 220},    // too coloured for any cell to count: nothing changes
  };
  for (const Case& c : cases) {
    const uint8_t fill[3] = {c.y, c.u, c.v};
    const auto frame = FrameOf(MakePlanes(6, kW, kH, fill), Set(1), 0x1);
    Stream s(kW, kH, 0, 6, 1);
    ASSERT_EQ(s.Decode(frame, qjpgtest::kYUY2), 0);
    EXPECT_TRUE(s.out[0] == c.y && s.out[1] == c.outU && s.out[2] == c.y && s.out[3] == c.outV)
        << int(s.out[1]) << " " << int(s.out[3]);
    const std::vector<uint8_t> balanced = s.out;
    // The caller's colourEnhance word replaces the header's flag under its own flag bit.
    const QJPGDecodeParams off{qjpgtest::kYUY2, kQJPGUseColorEnhance, 0, 0, 0, 0};
    ASSERT_EQ(s.DecodeWith(frame, off), 0);
    EXPECT_TRUE(s.out[1] == c.u && s.out[3] == c.v);
    const QJPGDecodeParams on{qjpgtest::kYUY2, kQJPGUseColorEnhance, 0, 7, 0, 0};
    ASSERT_EQ(s.DecodeWith(frame, on), 0);
    EXPECT_EQ(s.out, balanced);
  }
}

TEST(FrameRelations, ParameterRecordsOfTwoWords) {
  Stream s(kW, kH, 0, 6, 3);
  const ExactBuffer frame = ExactCopy(FrameOf(Picture(6), Set(3)));
  for (uint32_t flags : {0u, uint32_t{kQJPGHighQuality}}) {
    const uint32_t words[2] = {0, flags};
    const ExactBuffer params =
        ExactCopy({reinterpret_cast<const uint8_t*>(words), reinterpret_cast<const uint8_t*>(words) + sizeof words});
    std::vector<uint8_t> out(3 * kW * kH);
    EXPECT_EQ(QJPGDecode(s.decoder, frame.get(), out.data(), reinterpret_cast<const QJPGDecodeParams*>(params.get())),
              1);
  }
}

}  // namespace
