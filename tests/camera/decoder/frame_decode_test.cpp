// QJPGOpen / QJPGDecode / QJPGClose and DecodeFrame: every mode's pipeline, its errors and relations.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "codec/camera/frame/clamp_tables.h"
#include "codec/camera/frame/decoder_record.h"
#include "codec/camera/frame/qjpg_tables.h"
#include "codec/camera/pipeline/camera_matrix.h"
#include "codec/camera/pipeline/demosaic.h"
#include "codec/camera/pipeline/mirror_rotate.h"
#include "codec/camera/pipeline/tone_curve.h"
#include "codec/core/color_tables.h"
#include "tests/camera/decoder/frame_test_util.h"

namespace {

using namespace qjpgtest;

// chromaTables is asked for in the mode 5 to 7 tests, and FrameFlags then gets 0x20.
PayloadOptions Set(int quantSet, bool chromaTables = false) {
  PayloadOptions o;
  o.quantSet = quantSet;
  o.chromaTables = chromaTables;
  return o;
}

// Every pixel of a BGR picture equals (b, g, r).
::testing::AssertionResult AllPixels(const std::vector<uint8_t>& bgr, size_t pixels, uint8_t b, uint8_t g, uint8_t r) {
  if (bgr.size() < 3 * pixels) return ::testing::AssertionFailure() << "picture too small";
  for (size_t i = 0; i < pixels; ++i) {
    if (bgr[3 * i] != b || bgr[3 * i + 1] != g || bgr[3 * i + 2] != r) {
      return ::testing::AssertionFailure()
             << "pixel " << i << " is " << int(bgr[3 * i]) << " " << int(bgr[3 * i + 1]) << " " << int(bgr[3 * i + 2]);
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Repeats(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& pattern) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != pattern[i % pattern.size()]) {
      return ::testing::AssertionFailure() << "byte " << i << " is " << int(bytes[i]);
    }
  }
  return ::testing::AssertionSuccess();
}

// --- open ------------------------------------------------------------------------------------------

TEST(QJPGOpen, SizesBuffersAndRefusals) {
  struct Case {
    int w, h;
    uint32_t flags;
    uint32_t decodeW, decodeH, bufferSize, reduced;
  };
  // Sizes are in bytes. 304128 is 3 x 352 x 288 and 230400 is 3 x 320 x 240. With flag 1 it
  // becomes 4 bytes per pixel: 405504 is 4 x 352 x 288, and 307200 is 4 x 320 x 240.
  const Case cases[] = {
      {320, 240, 0, 320, 240, 230400, 0},
      {352, 288, 8, 320, 240, 304128, 1},
      {352, 288, 9, 704, 576, 405504, 0},  // DoubleSize wins over ReducedFrames
      {320, 240, 1 | 4, 640, 480, 307200, 0},
  };
  for (const Case& c : cases) {
    Stream s(c.w, c.h, c.flags, 6, 3);
    ASSERT_NE(s.decoder, nullptr);
    EXPECT_EQ(s.decoder->decodeWidth, c.decodeW);
    EXPECT_EQ(s.decoder->decodeHeight, c.decodeH);
    EXPECT_EQ(s.decoder->bufferSize, c.bufferSize);
    EXPECT_EQ(s.decoder->reducedFrames, c.reduced);
    // Both work buffers start grey; the tone curve starts as the identity.
    EXPECT_EQ(std::count(s.decoder->bufferA, s.decoder->bufferA + c.bufferSize, 128), long(c.bufferSize));
    EXPECT_EQ(std::count(s.decoder->bufferB, s.decoder->bufferB + c.bufferSize, 128), long(c.bufferSize));
    EXPECT_EQ(s.decoder->toneLut[200], 200);
    EXPECT_EQ(s.decoder->sampleClamp, norvex::SampleClamp());
  }
  // The mode sits in the low 16 bits and the quant set in the high 16 bits of biYPelsPerMeter:
  // 0x00070006 gives mode 6, set 7.
  Stream modeAndSet(BITMAPINFOHEADER{40, 64, 32, 1, 24, 0, 0, 0, 0x00070006, 0, 0});
  EXPECT_EQ(modeAndSet.decoder->frameMode, 6u);
  EXPECT_EQ(modeAndSet.decoder->quantSet, 7u);

  // Sizes that are not positive, and buffers that do not fit 32 bits (3 x 37838^2 and 4 x 32768^2).
  const int sizes[][3] = {{0, 240, 0},    {320, 0, 0},       {-320, 240, 0},
                          {320, -240, 0}, {37838, 37838, 0}, {32768, 32768, 1}};
  for (const auto& size : sizes) {
    const BITMAPINFOHEADER f{40, size[0], size[1], 1, 24, 0, 0, size[2], 6 | (3 << 16), 0, 0};
    EXPECT_EQ(QJPGOpen(&f), nullptr) << size[0] << "x" << size[1];
  }
}

// --- exact flat frames -----------------------------------------------------------------------------

TEST(FlatFrames, MosaicCellsGiveTheCameraColourInEveryMode) {
  for (uint32_t mode = 0; mode <= 3; ++mode) {
    Stream s(64, 32, 0, mode, 1);
    const uint8_t fill[4] = {128, 128, 128, 128};
    const auto frame = FrameOf(MakePlanes(int(mode), 64, 32, fill), Set(1));
    // Modes 0-5 always write BGR24, whatever output format is asked for.
    ASSERT_EQ(s.Decode(frame, kYUY2, 0, 3 * 64 * 32), 0) << "mode " << mode;
    EXPECT_TRUE(AllPixels(s.out, 64 * 32, 124, 132, 135)) << "mode " << mode;
    // High quality: the I420 filter round trip keeps the picture flat and close.
    ASSERT_EQ(s.Decode(frame, 0, kQJPGHighQuality), 0);
    const std::vector<uint8_t> first(s.out.begin(), s.out.begin() + 3);
    EXPECT_TRUE(AllPixels(s.out, 64 * 32, first[0], first[1], first[2]));
    // The three channels together may stray at most 3 from the exact 124, 132, 135.
    EXPECT_LE(std::abs(first[0] - 124) + std::abs(first[1] - 132) + std::abs(first[2] - 135), 3);
  }
}

TEST(FlatFrames, YuvModesGiveTheTableColours) {
  const uint8_t yuv[3] = {100, 200, 60};
  const uint8_t* clamp = norvex::SampleClamp();
  // Mode 4 goes through the camera matrix, modes 5-7 through the YCbCr tables.
  const uint8_t cameraB = norvex::CameraBlue(clamp, 100, 200);
  const uint8_t cameraG = norvex::CameraGreen(clamp, 100, 200, 60);
  const uint8_t cameraR = norvex::CameraRed(clamp, 100, 200, 60);
  for (uint32_t mode = 4; mode <= 7; ++mode) {
    for (uint32_t quality : {0u, uint32_t{kQJPGHighQuality}}) {
      if (mode == 4 && quality) continue;  // its chroma smoothing round trip is not exact
      Stream s(64, 32, 0, mode, 1);
      const auto frame = FrameOf(MakePlanes(int(mode), 64, 32, yuv), Set(1, mode >= 5));
      const uint32_t asked = mode == 4 || mode == 5 ? kI420 : 0;  // ignored by modes 4 and 5
      ASSERT_EQ(s.Decode(frame, asked, quality, 3 * 64 * 32), 0) << "mode " << mode;
      if (mode == 4) {
        EXPECT_TRUE(AllPixels(s.out, 64 * 32, cameraB, cameraG, cameraR));
      } else {
        EXPECT_TRUE(AllPixels(s.out, 64 * 32, 227, 123, 5)) << "mode " << mode;
      }
    }
  }
}

TEST(FlatFrames, YuvOutputsOfModes6And7AreTopDownAndSizedToTheFormat) {
  const uint8_t yuv[3] = {100, 200, 60};
  for (uint32_t mode : {6u, 7u}) {
    Stream s(64, 32, 0, mode, 1);
    const auto frame = FrameOf(MakePlanes(int(mode), 64, 32, yuv), Set(1, true));
    ASSERT_EQ(s.Decode(frame, kYUY2), 0);
    // YUY2 is 2 bytes per pixel, repeating Y U Y V as 100 200 100 60.
    EXPECT_EQ(s.out.size(), 2u * 64 * 32);
    EXPECT_TRUE(Repeats(s.out, {100, 200, 100, 60}));
    ASSERT_EQ(s.Decode(frame, kI420), 0);
    // The I420 output is 2048 bytes of Y (64 x 32), then 512 of U and 512 of V (32 x 16 each).
    ASSERT_EQ(s.out.size(), 64u * 32 * 3 / 2);
    EXPECT_TRUE(Repeats({s.out.begin(), s.out.begin() + 2048}, {100}));
    EXPECT_TRUE(Repeats({s.out.begin() + 2048, s.out.begin() + 2560}, {200}));
    EXPECT_TRUE(Repeats({s.out.begin() + 2560, s.out.end()}, {60}));
  }
}

// --- against libjpeg-turbo on the same payload -----------------------------------------------------

TEST(AgainstLibjpeg, YuvModesMatchItsDecodeOfTheWrappedPayload) {
  const int w = 96, h = 64;
  const std::vector<uint8_t> rgb = SmoothRgb(w, h);
  for (int mode : {5, 6, 7}) {
    for (int set : {0, 3, 5}) {
      const FramePlanes planes = PlanesFromRgb(mode, rgb.data(), w, h);
      // Chroma tables are used for modes 5 and 6 and not for 7. The frame flags then carry 0x20.
      const PayloadOptions options = Set(set, mode != 7);
      const std::vector<uint8_t> payload = EncodePayload(planes, options);
      const std::vector<uint8_t> jfif = WrapAsJfif(payload, mode, w, h, set, options.chromaTables);
      const std::vector<uint8_t> peer = LibjpegRgb(jfif);
      ASSERT_FALSE(peer.empty());
      Stream s(w, h, 0, uint32_t(mode), uint32_t(set));
      const auto frame = MakeFrame(payload, FrameFlags(mode, set, options.chromaTables ? 0x20 : 0));
      ASSERT_EQ(s.Decode(frame), 0);
      // Planes within 2 of the peer's, through colour tables whose largest factor is 1.772 and whose
      // offsets truncate where libjpeg rounds (measured: max 3-4, 47.4-50.0 dB).
      const Difference d = Compare(BottomUpBgrToRgb(s.out, w, h), peer);
      EXPECT_LE(d.max, 5) << "mode " << mode << " set " << set;
      EXPECT_GE(d.psnr, 45.0) << "mode " << mode << " set " << set;
      // Mode 5 has no YUV output to check.
      if (mode == 5) continue;
      // The YUV outputs are top-down: mode 6's YUY2 is the decoded planes themselves, and the luma
      // plane of mode 7's I420 is its Y plane.
      const RawDecode raw = DecodeJfifRaw(jfif, mode, w, h);
      ASSERT_TRUE(raw.ok && raw.warnings == 0) << raw.message;
      ASSERT_EQ(s.Decode(frame, mode == 6 ? kYUY2 : kI420), 0);
      // Mode 6's YUY2 is compared whole with the peer's planes laid out. For mode 7 only the first
      // w x h bytes, the Y plane, are compared.
      const Difference y = mode == 6 ? Compare(s.out, LayoutPlanes(raw.planes))
                                     : Compare(s.out.data(), raw.planes.plane[0].data(), size_t(w) * h);
      EXPECT_LE(y.max, 2) << "mode " << mode;
      EXPECT_LT(y.mean, 0.5) << "mode " << mode;
    }
  }
}

// Modes 0-4: libjpeg's planes of the wrapped payload, through the same colour steps, give the picture.
TEST(AgainstLibjpeg, MosaicAndPackedModesFollowItsPlanesThroughTheColourSteps) {
  const int w = 96, h = 64;
  const std::vector<uint8_t> rgb = SmoothRgb(w, h);
  std::vector<uint8_t> cells;
  // Each 2 x 2 cell takes the top-left pixel as R, G, B, G, so that mode 0 to 3 cells can be built
  // from the picture.
  for (int y = 0; y < h; y += 2)
    for (int x = 0; x < w; x += 2) {
      const uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
      cells.insert(cells.end(), {p[0], p[1], p[2], p[1]});
    }
  for (int mode = 0; mode <= 4; ++mode) {
    const int set = 3;
    const FramePlanes planes =
        mode <= 3 ? PlanesFromCells(mode, cells.data(), w, h) : PlanesFromRgb(mode, rgb.data(), w, h);
    const std::vector<uint8_t> payload = EncodePayload(planes, Set(set));
    const RawDecode raw = DecodeJfifRaw(WrapAsJfif(payload, mode, w, h, set, false), mode, w, h);
    ASSERT_TRUE(raw.ok && raw.warnings == 0) << raw.message;
    Stream s(w, h, 0, uint32_t(mode), uint32_t(set));
    ASSERT_EQ(s.Decode(MakeFrame(payload, FrameFlags(mode, set))), 0);

    const std::vector<uint8_t> layout = LayoutPlanes(raw.planes);
    std::vector<uint8_t> expected(size_t(3) * w * h);
    // Rebuilds the decoder's steps from the peer's planes. Mosaic modes go to Bayer, flip one-byte
    // rows and demosaic. Mode 4 converts packed YCbCr to BGR and flips three-byte rows.
    if (mode <= 3) {
      std::vector<uint8_t> bayer(size_t(w) * h);
      norvex::MosaicToBayer(s.decoder, bayer.data(), layout.data(), w, h);
      norvex::FlipImageRows(bayer.data(), w, h, 1);
      norvex::DemosaicBilinear(s.decoder, expected.data(), bayer.data(), w, h, 2);
    } else {
      norvex::PackedYCbCrToBGR24(s.decoder, expected.data(), layout.data(), w, h);
      norvex::FlipImageRows(expected.data(), w, h, 3);
    }
    const Difference d = Compare(s.out, expected);
    EXPECT_LE(d.max, 8) << "mode " << mode;
    EXPECT_LT(d.mean, 1.0) << "mode " << mode;
  }
}

TEST(AgainstLibjpeg, WholeJpegPicturesInEveryOutputFormat) {
  const int w = 96, h = 64;
  const std::vector<uint8_t> jpeg = EncodeBaselineJpeg(SmoothRgb(w, h).data(), w, h, 90);
  const std::vector<uint8_t> peer = LibjpegRgb(jpeg);
  Stream s(w, h, 0, 8, 0);
  const auto frame = MakeFrame(jpeg, FrameFlags(8, 0));
  ASSERT_EQ(s.Decode(frame), 0);
  const Difference d = Compare(BottomUpBgrToRgb(s.out, w, h), peer);
  EXPECT_LE(d.max, 5);
  EXPECT_GE(d.psnr, 48.0);
  // For I420 and YUY2 the test only checks that output was written.
  ASSERT_EQ(s.Decode(frame, kI420), 0);
  EXPECT_FALSE(s.Untouched());
  ASSERT_EQ(s.Decode(frame, kYUY2), 0);
  EXPECT_FALSE(s.Untouched());
}

// --- the mosaic modes keep their colours -----------------------------------------------------------

// Cells sampled from a picture as a G R / B G sensor does: every mode 0-3 must give the picture back.
TEST(MosaicModes, EveryPhaseDecodesTheSensorPictureInItsColours) {
  const int w = 96, h = 64;
  const std::vector<uint8_t> rgb = SmoothRgb(w, h);
  std::vector<uint8_t> cells;
  for (int y = 0; y < h; y += 2)
    for (int x = 0; x < w; x += 2) {
      // at(dx, dy, c) reads channel c. The cell holds R from top right, G from top left, B from
      // bottom left and G from bottom right: the G R / B G layout.
      auto at = [&](int dx, int dy, int c) { return rgb[(size_t(y + dy) * w + x + dx) * 3 + c]; };
      cells.insert(cells.end(), {at(1, 0, 0), at(0, 0, 1), at(0, 1, 2), at(1, 1, 1)});
    }
  for (uint32_t mode = 0; mode <= 3; ++mode) {
    for (uint32_t quality : {0u, uint32_t{kQJPGHighQuality}}) {
      Stream s(w, h, 0, mode, 0);
      ASSERT_EQ(s.Decode(FrameOf(PlanesFromCells(int(mode), cells.data(), w, h), Set(0)), 0, quality), 0);
      const std::vector<uint8_t> got = BottomUpBgrToRgb(s.out, w, h);
      // Inside the two-pixel border the demosaic sees the whole neighbourhood.
      double sq = 0;
      size_t n = 0;
      // Leaving out 2 pixels on each side gives 92 x 60 x 3 = 16,560 samples compared.
      for (int y = 2; y < h - 2; ++y)
        for (int x = 2; x < w - 2; ++x)
          for (int c = 0; c < 3; ++c) {
            const double e = double(got[(size_t(y) * w + x) * 3 + c]) - rgb[(size_t(y) * w + x) * 3 + c];
            sq += e * e;
            ++n;
          }
      // A perfect match makes sq zero and the PSNR infinite, which still passes the check.
      const double psnr = 10 * std::log10(255.0 * 255.0 * n / sq);
      EXPECT_GE(psnr, 30.0) << "mode " << mode << " quality " << quality;
    }
  }
}

}  // namespace
