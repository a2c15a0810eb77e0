// JPEG_Encode's streams through libjpeg-turbo: real photographs in every layout and quality decode
// with no warning, and the quantised coefficients libjpeg reads equal those of the test's model.
#include <gtest/gtest.h>

#include <vector>

#include "codec/jpegenc/jpeg_encoder.h"
#include "codec/norvex.h"
#include "tests/jpegenc/encoder_model.h"

namespace {

using enctest::Bytes;

// Encodes the input (a copy: bitmap input is flipped in place) and checks it against the model.
void CheckAgainstModel(int format, const Bytes& input, int w, int h, int quality) {
  // The model below reads the caller's untouched input, since ModelPlanes takes the layout the
  // caller passes, bottom-up rows included.
  Bytes in = input;
  Bytes out(norvex::jpegenc::EncodeCapacity(format, w, h));
  // A refused call returns -1, so any non-positive count stops the check before the decoders see a
  // capacity-sized buffer.
  const int32_t n = JPEG_Encode(format, out.data(), in.data(), w, h, quality);
  ASSERT_GT(n, 0);
  // Keeps exactly the n bytes the call reports, dropping the zero the encoder also writes after
  // EOI, so libjpeg sees the stream end at EOI.
  out.resize(n);

  std::string message;
  // A full JDCT_ISLOW decode must finish with no warning; -1 here would mean libjpeg stopped with
  // an error.
  EXPECT_EQ(enctest::PeerDecodeWarnings(out, &message), 0) << message;
  const enctest::PeerCoefficients peer = enctest::PeerReadCoefficients(out);
  ASSERT_TRUE(peer.ok) << peer.message;
  EXPECT_EQ(peer.warnings, 0) << peer.message;
  // The frame header must carry the caller's size, not the padded plane size.
  EXPECT_EQ(peer.width, w);
  EXPECT_EQ(peer.height, h);

  const std::vector<enctest::Plane> planes = enctest::ModelPlanes(format, input, w, h);
  // Grey input (format 7) gives one component and every other format three.
  ASSERT_EQ(peer.components, static_cast<int>(planes.size()));
  // The tables are taken from the stream itself, so this compares padding, transform and quantiser
  // only; with one plane the chrominance argument is component 0's table and is not used.
  const auto model = enctest::ModelCoefficients(planes, peer.quant[0], peer.quant[planes.size() > 1 ? 1 : 0]);
  for (size_t c = 0; c < planes.size(); ++c) {
    // libjpeg counts blocks over the MCU-padded area, so the model's padded plane width over 8
    // must match it.
    ASSERT_EQ(peer.blocksAcross[c], planes[c].width / 8) << "component " << c;
    ASSERT_EQ(peer.blocks[c].size(), model[c].size()) << "component " << c;
    for (size_t i = 0; i < model[c].size(); ++i)
      ASSERT_EQ(peer.blocks[c][i], model[c][i])
          << "component " << c << " block " << i / 64 << " coefficient " << i % 64;
  }
}

TEST(JpegEncodePeer, EveryLayoutAndQualityOnPhotographs) {
  struct Size {
    int w, h, x0, y0;
  };
  // 96 x 64 needs no padding; 102 x 74 (even, for the 4:2:0 and 4:2:2 planes) and 99 x 75 do.
  const Size sizes[] = {{96, 64, 500, 300}, {102, 74, 640, 420}, {99, 75, 20, 700}};
  // Format 6 is left out because the encoder refuses it.
  for (int format : {0, 1, 2, 3, 4, 5, 7, 8, 9}) {
    for (const Size& s : sizes) {
      // Formats 0, 1 and 8 need an even width, and 0 and 1 also an even height, so 99 x 75 becomes
      // 100 x 76 for formats 0 and 1 and 100 x 75 for format 8.
      const bool evenOnly = format == 0 || format == 1 || format == 8;
      const int w = evenOnly && s.w % 2 ? s.w + 1 : s.w;
      const int h = (format == 0 || format == 1) && s.h % 2 ? s.h + 1 : s.h;
      const Bytes input = enctest::MakeInput(format, enctest::PhotoRgb(w, h, s.x0, s.y0), w, h);
      for (int quality = 0; quality < 5; ++quality) {
        SCOPED_TRACE(testing::Message() << "format " << format << " " << w << "x" << h << " quality " << quality);
        CheckAgainstModel(format, input, w, h, quality);
      }
    }
  }
}

TEST(JpegEncodePeer, WholePhotographInEveryLayout) {
  const Bytes rgb = enctest::PhotoRgb(640, 480, 320, 240);
  for (int format : {0, 1, 2, 3, 4, 5, 7, 8, 9}) {
    SCOPED_TRACE(testing::Message() << "format " << format);
    // format % 5 spreads the nine formats over qualities 0, 1, 2, 3, 4, 0, 2, 3, 4, so every
    // quality is used.
    CheckAgainstModel(format, enctest::MakeInput(format, rgb, 640, 480), 640, 480, format % 5);
  }
}

TEST(JpegEncodePeer, NoisePicturesWithLargeCoefficientsAndStuffing) {
  // Noise at quality 4 gives AC values up to size 10, many FF bytes and values at zig-zag 63; search
  // also for a stream whose scan ends in FF (stuffed) right before EOI.
  bool endsInStuffedFF = false;
  // Seeds are tried until one stream ends in a stuffed FF, or 400 have been tried.
  for (uint32_t seed = 0; seed < 400 && !endsInStuffedFF; ++seed) {
    const Bytes in = enctest::Noise(64, seed);
    Bytes copy = in;
    Bytes out(norvex::jpegenc::EncodeCapacity(7, 8, 8));
    const int32_t n = JPEG_Encode(7, out.data(), copy.data(), 8, 8, 4);
    ASSERT_GT(n, 0);
    // EOI sits at n - 2 and n - 1, so FF then 00 at n - 4 and n - 3 is a last scan byte of FF with
    // its stuffing zero.
    endsInStuffedFF = out[n - 4] == 0xFF && out[n - 3] == 0x00;
    // Only the first 20 seeds and the seed that ends in stuffing go through the full model check.
    if (seed < 20 || endsInStuffedFF) {
      SCOPED_TRACE(seed);
      CheckAgainstModel(7, in, 8, 8, 4);
    }
  }
  EXPECT_TRUE(endsInStuffedFF);
  for (int format : {0, 2, 5, 9}) {
    SCOPED_TRACE(testing::Message() << "format " << format);
    // Raw noise of the format's input size, seeded by the format number, serves as a picture in
    // each layout.
    CheckAgainstModel(format, enctest::Noise(norvex::jpegenc::InputSize(format, 48, 32), format), 48, 32, 4);
  }
}

TEST(JpegEncodePeer, RgbCellsOfTheConverter) {
  struct {
    int r, g, b;
    int y, cb, cr;
  } const cases[] = {
      {255, 0, 0, 76, 84, 255}, {255, 255, 255, 255, 128, 128}, {0, 0, 0, 0, 128, 128}, {9, 9, 9, 8, 128, 128}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.r << " " << c.g << " " << c.b);
    // Four identical pixels stored blue, green, red, the byte order the 24-bit converter reads.
    const uint8_t cell[12] = {uint8_t(c.b), uint8_t(c.g), uint8_t(c.r), uint8_t(c.b), uint8_t(c.g), uint8_t(c.r),
                              uint8_t(c.b), uint8_t(c.g), uint8_t(c.r), uint8_t(c.b), uint8_t(c.g), uint8_t(c.r)};
    norvex::jpegenc::JPEGEncoderState s;
    // The converter takes the cell size from the state.
    s.width = s.height = 2;
    uint8_t out[6];
    // The output is I420 of the 2 x 2 cell: four Y bytes, then one Cb and one Cr.
    norvex::jpegenc::Rgb24ToI420(s, cell, out);
    EXPECT_EQ(Bytes(out, out + 6),
              (Bytes{uint8_t(c.y), uint8_t(c.y), uint8_t(c.y), uint8_t(c.y), uint8_t(c.cb), uint8_t(c.cr)}));
    int rgb[2][2][3];
    for (auto& row : rgb)
      for (auto& px : row) px[0] = c.r, px[1] = c.g, px[2] = c.b;
    const enctest::ModelYcc m = enctest::ModelRgbCell(rgb, 8);
    // A uniform cell gives four equal Y values, so one of them is enough.
    EXPECT_EQ(m.y[1][1], c.y);
    EXPECT_EQ(m.cb, c.cb);
    EXPECT_EQ(m.cr, c.cr);
  }
  // RGB555 white: every component 31, Y 248.
  const uint8_t white[8] = {0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F};
  norvex::jpegenc::JPEGEncoderState s;
  s.width = s.height = 2;
  uint8_t out[6];
  norvex::jpegenc::Rgb555ToI420(s, white, out);
  // 248 is 31 x 8, so the five-bit white stays below 255.
  EXPECT_EQ(out[0], 248);
  EXPECT_EQ(out[4], 128);
  EXPECT_EQ(out[5], 128);
}

}  // namespace
