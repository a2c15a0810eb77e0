// JPEG_Encode's stream: every header byte of every format and quality, whole small files, the
// refusals that leave both buffers untouched, the flip of bitmap input and the bounded output.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "codec/camera/frame/qjpg_format.h"
#include "codec/jpegenc/jpeg_encoder.h"
#include "codec/norvex.h"
#include "tests/jpegenc/encoder_model.h"

namespace {

using enctest::Bytes;

// The quality tables that are not camera sets, natural order.
Bytes ParseTable(const char* rows) {
  // Reads whitespace-separated numbers, eight to a row in row-major natural order.
  std::istringstream in(rows);
  Bytes out;
  for (int v; in >> v;) out.push_back(static_cast<uint8_t>(v));
  // Quality 2 chrominance lists 32 values and quality 3 chrominance 40, so entries 32..63 become
  // 24 and entries 40..63 become 12.
  out.resize(64, out.back());  // the rows not written repeat the last value
  return out;
}

Bytes QualityTable(int quality, int chroma) {
  // Adjacent literals join with no separator, so each continuation begins with spaces to keep the
  // last number of one piece apart from the first number of the next.
  static const char* const kRows[2][2] = {
      {"6 4 4 6 9 11 12 16  4 5 5 6 8 10 12 12  4 5 5 6 10 12 12 12  6 6 6 11 12 12 12 12"
       "  9 8 10 12 12 12 12 12  11 10 12 12 12 12 12 12  12 12 12 12 12 12 12 12  16 12 12 12 12 12 12 12",
       "4 4 6 11 24 24 24 24  4 5 6 16 24 24 24 24  6 6 13 24 24 24 24 24  11 16 24 24 24 24 24 24"},
      {"4 3 3 3 3 3 4 3  3 4 6 4 3 4 6 7  5 4 4 5 7 8 6 6  7 6 6 8 10 8 9 9  9 9 8 10 10 12 12 12"
       "  12 12 10 12 12 12 12 12",
       "4 5 5 8 7 8 15 10  10 15 20 14 14 14 20 20  14 14 14 14 20 17 12 12  12 12 12 17 17 12 12 12"
       "  12 12 12 17 12 12 12 12"}};
  // Qualities 0 and 1 reuse camera sets 5 and 3, quality 4 divides by 1 everywhere, and qualities
  // 2 and 3 index kRows by quality - 2; chroma 0 picks luminance and 1 chrominance.
  switch (quality) {
    case 0:
      return Bytes(norvex::QuantSetBytes[5][chroma], norvex::QuantSetBytes[5][chroma] + 64);
    case 1:
      return Bytes(norvex::QuantSetBytes[3][chroma], norvex::QuantSetBytes[3][chroma] + 64);
    case 4:
      return Bytes(64, 1);
    default:
      return ParseTable(kRows[quality - 2][chroma]);
  }
}

void Put16(Bytes& o, int v) {
  // Big-endian, as JPEG marker fields are.
  o.push_back(static_cast<uint8_t>(v >> 8));
  o.push_back(static_cast<uint8_t>(v));
}

// Every byte in front of the scan, assembled here from the stream's description.
Bytes ExpectedHeader(int format, int quality, int width, int height) {
  // SOI, then APP0 of length 16: the JFIF identifier, version 1.02, units 0, density 72 x 72 and
  // no thumbnail.
  Bytes o = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46,
             0x00, 0x01, 0x02, 0x00, 0x00, 0x48, 0x00, 0x48, 0x00, 0x00};
  // DQT length 0x84 = 132: two length bytes plus two tables, each of one Pq/Tq byte and 64
  // entries.
  o.insert(o.end(), {0xFF, 0xDB, 0x00, 0x84});
  for (int t = 0; t < 2; ++t) {
    // Precision 0 (8-bit entries) in the high nibble and table number t in the low nibble.
    o.push_back(static_cast<uint8_t>(t));
    const Bytes q = QualityTable(quality, t);
    // DQT entries go in zig-zag order: byte k holds the natural entry at ModelZigzag()[k].
    for (int k = 0; k < 64; ++k) o.push_back(q[enctest::ModelZigzag()[k]]);
  }
  const bool grey = format == 7;
  // Luma is sampled 2 x 2 except in format 9, where every component is 1 x 1; chroma at 1 x 2
  // against luma at 2 x 2 halves only the width (formats 2, 3, 8), and 1 x 1 halves both.
  const uint8_t y = format == 9 ? 0x11 : 0x22;
  const uint8_t c = (format == 2 || format == 3 || format == 8) ? 0x12 : 0x11;
  o.insert(o.end(), {0xFF, 0xC0});
  // The frame header length is 8 plus 3 per component: 11 for grey and 17 for three components.
  Put16(o, grey ? 11 : 17);
  o.push_back(8);
  Put16(o, height);
  Put16(o, width);
  // Each component is id, sampling and quantisation table; Cb and Cr both use table 1.
  if (grey)
    o.insert(o.end(), {0x01, 0x01, 0x11, 0x00});
  else
    o.insert(o.end(), {0x03, 0x01, y, 0x00, 0x02, c, 0x01, 0x03, c, 0x01});
  // One DHT segment holds all four standard tables: 0x1A2 = 418 = 2 + 4 x (1 + 16) + 12 + 12 + 162
  // + 162.
  o.insert(o.end(), {0xFF, 0xC4, 0x01, 0xA2});
  // Each pair is the Tc/Th byte written to the stream and the PeerStdHuffman table number: DC
  // luminance, AC luminance, DC chrominance, AC chrominance.
  const int order[4][2] = {{0x00, 0}, {0x10, 2}, {0x01, 1}, {0x11, 3}};
  for (const auto& t : order) {
    o.push_back(static_cast<uint8_t>(t[0]));
    const Bytes body = enctest::PeerStdHuffmanSegmentBody(t[1]);
    o.insert(o.end(), body.begin(), body.end());
  }
  // SOS uses spectral selection 0..63 and successive approximation 0, as baseline needs; the
  // chroma components select DC and AC table 1 (0x11).
  if (grey)
    o.insert(o.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00});
  else
    o.insert(o.end(), {0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00});
  return o;
}

struct Encoded {
  int32_t result;
  Bytes out;  // result + 1 bytes when accepted
};

Encoded Encode(int format, Bytes& in, int width, int height, int quality) {
  // The 0xAA fill makes any byte the encoder does not write stand out.
  Bytes out(norvex::jpegenc::EncodeCapacity(format, width, height), 0xAA);
  const int32_t r = JPEG_Encode(format, out.data(), in.data(), width, height, quality);
  // On acceptance one byte past the returned count is kept, because the encoder writes that byte
  // too; a refusal leaves the buffer at full capacity.
  if (r >= 0) out.resize(static_cast<size_t>(r) + 1);
  return {r, out};
}

// Format 6 is absent because it is refused.
const int kFormats[] = {0, 1, 2, 3, 4, 5, 7, 8, 9};

TEST(JpegEncodeStream, HeaderBytesOfEveryFormatAndQuality) {
  for (int format : kFormats) {
    // 32 x 16 needs no padding; 20 x 20 (grey: padded to 24 x 24) does.
    for (auto [w, h] : {std::pair{32, 16}, std::pair{20, 20}}) {
      for (int quality = 0; quality < 5; ++quality) {
        SCOPED_TRACE(testing::Message() << "format " << format << " " << w << "x" << h << " quality " << quality);
        // The seed format x 10 + quality gives each run its own noise.
        Bytes in = enctest::Noise(norvex::jpegenc::InputSize(format, w, h), format * 10 + quality);
        const Encoded e = Encode(format, in, w, h, quality);
        const Bytes expected = ExpectedHeader(format, quality, w, h);
        // 597 = 20 APP0 + 134 DQT + 13 SOF + 420 DHT + 10 SOS for grey; three components make it
        // 607, with a 19-byte SOF and a 14-byte SOS.
        ASSERT_EQ(expected.size(), format == 7 ? 597u : 607u);
        // The scan must hold at least one byte beyond the header and the two bytes of EOI.
        ASSERT_GT(e.result, static_cast<int32_t>(expected.size() + 2));
        EXPECT_EQ(Bytes(e.out.begin(), e.out.begin() + expected.size()), expected);
        EXPECT_EQ(e.out[e.result - 2], 0xFF);
        EXPECT_EQ(e.out[e.result - 1], 0xD9);
        // The returned count ends at EOI, and the encoder writes a zero after it that the count
        // leaves out.
        EXPECT_EQ(e.out[e.result], 0x00);
      }
    }
  }
}

TEST(JpegEncodeStream, TableFiguresOfTheDqtSegment) {
  Bytes in(16 * 16 * 3 / 2, 128);
  const Encoded q0 = Encode(0, in, 16, 16, 0);
  // Set 5 luminance entry 57 (row 7, column 1) is 94, at zig-zag position 36.
  EXPECT_EQ(q0.out[20 + 5 + 36], 94);
  const Encoded q4 = Encode(0, in, 16, 16, 4);
  // Bytes 25..88 are the luminance table; byte 89 is the chrominance Pq/Tq byte, so the
  // chrominance entries sit at 90..153.
  EXPECT_EQ(Bytes(q4.out.begin() + 25, q4.out.begin() + 89), Bytes(64, 1));
  EXPECT_EQ(Bytes(q4.out.begin() + 90, q4.out.begin() + 154), Bytes(64, 1));
}

TEST(JpegEncodeStream, WholeFilesOfFlatPictures) {
  // Grey 8 x 8 of 128: DC size 0 and EOB (00 1010) padded with ones.
  Bytes grey(64, 128);
  Encoded e = Encode(7, grey, 8, 8, 1);
  // 600 = 597 header bytes + one scan byte + FF D9; the zero after EOI is index 600.
  ASSERT_EQ(e.result, 600);
  Bytes expected = ExpectedHeader(7, 1, 8, 8);
  expected.insert(expected.end(), {0x2B, 0xFF, 0xD9, 0x00});
  EXPECT_EQ(e.out, expected);

  // I420 16 x 16 of 128: four luma blocks 00 1010, then Cb and Cr 00 00; 32 bits, nothing to flush.
  Bytes i420(16 * 16 * 3 / 2, 128);
  e = Encode(0, i420, 16, 16, 1);
  // 613 = 607 header bytes + four scan bytes + FF D9.
  ASSERT_EQ(e.result, 613);
  expected = ExpectedHeader(0, 1, 16, 16);
  expected.insert(expected.end(), {0x28, 0xA2, 0x8A, 0x00, 0xFF, 0xD9, 0x00});
  EXPECT_EQ(e.out, expected);
}

TEST(JpegEncodeStream, RefusedCallsTouchNothing) {
  // Refused here are qualities outside 0..4, unsupported formats (the only ones that print a
  // message), a zero side, a side of 65536 (one past what the 16-bit frame fields hold) and odd
  // sides where the format needs them even.
  struct {
    uint32_t format;
    uint32_t width, height;
    int32_t quality;
    bool message;
  } const cases[] = {
      {0, 16, 16, -1, false},        {0, 16, 16, 5, false}, {5, 16, 16, 5, false},  // no flip either
      {6, 16, 16, 1, true},          {6, 20, 20, 1, true},  {10, 16, 16, 1, true}, {10, 20, 20, 1, true},
      {0xFFFFFFFF, 16, 16, 1, true}, {0, 0, 16, 1, false},  {7, 16, 0, 1, false},  {7, 65536, 8, 1, false},
      {9, 8, 65536, 1, false},       {0, 17, 16, 1, false}, {1, 16, 17, 1, false}, {8, 17, 16, 1, false},
      {0, 16, 15, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format << " " << c.width << "x" << c.height << " quality "
                                    << c.quality);
    // 16 x 17 x 3 bytes is enough for any size in the table at three bytes a pixel.
    Bytes in = enctest::Noise(16 * 17 * 3, 5);
    const Bytes original = in;
    Bytes out(4096, 0xAA);
    // Stdout is captured to check the one message the refusals may print.
    testing::internal::CaptureStdout();
    const int32_t r = JPEG_Encode(c.format, out.data(), in.data(), c.width, c.height, c.quality);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r, -1);
    EXPECT_EQ(printed, c.message ? "InPut format is not supported\n" : "");
    // A refusal must leave the output unwritten and the input unflipped.
    EXPECT_EQ(out, Bytes(4096, 0xAA));
    EXPECT_EQ(in, original);
  }
}

TEST(JpegEncodeStream, SizesAtTheEdgesOfTheRules) {
  // Format 8 accepts an odd height and format 2 an odd width; formats 3, 4 and 9 take 1 x 1,
  // format 5 takes odd sides, and grey takes widths up to 65535.
  struct {
    uint32_t format, width, height;
  } const cases[] = {{8, 16, 17}, {2, 17, 16}, {3, 1, 1},     {4, 1, 1},
                     {5, 3, 5},   {9, 1, 1},   {7, 65500, 1}, {7, 65535, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format << " " << c.width << "x" << c.height);
    Bytes in = enctest::Noise(norvex::jpegenc::InputSize(c.format, c.width, c.height), 9);
    const Encoded e = Encode(c.format, in, c.width, c.height, 2);
    ASSERT_GT(e.result, 0);
    EXPECT_EQ(e.out[e.result - 1], 0xD9);
    if (c.width <= 65500) {  // libjpeg's limit
      // e.out holds result + 1 bytes, and the zero after EOI is dropped before libjpeg reads the
      // stream.
      EXPECT_EQ(enctest::PeerDecodeWarnings(Bytes(e.out.begin(), e.out.end() - 1)), 0);
    }
  }
}

TEST(JpegEncodeStream, BitmapInputIsFlippedInPlaceAndPadded) {
  for (int format : {4, 5}) {
    // Format 5 has three bytes a pixel and format 4 two.
    const int bpp = format == 5 ? 3 : 2;
    Bytes in = enctest::Noise(static_cast<size_t>(100) * 75 * bpp, 3);
    const Bytes bottomUp = in;
    Bytes topDown;
    // Rows in reverse order: row 74 of the bottom-up buffer becomes the first row.
    for (int y = 74; y >= 0; --y)
      topDown.insert(topDown.end(), in.begin() + y * 100 * bpp, in.begin() + (y + 1) * 100 * bpp);
    const Encoded e = Encode(format, in, 100, 75, 1);
    ASSERT_GT(e.result, 0);
    // After an accepted encode, the caller's buffer is left top-down.
    EXPECT_EQ(in, topDown) << "format " << format;
    // SOF0 carries the caller's size, 75 rows of 100.
    EXPECT_EQ(Bytes(e.out.begin() + 159, e.out.begin() + 163), (Bytes{0x00, 0x4B, 0x00, 0x64}));
    // A scan that runs out of room after its first rows still flips the whole picture (here back).
    Bytes out(700);
    // With 700 bytes of room the call returns -1, and its flip turns the top-down rows back into
    // the saved bottom-up ones.
    EXPECT_EQ(norvex::jpegenc::EncodeJpegBounded(format, out.data(), out.size(), in.data(), 100, 75, 1), -1);
    EXPECT_EQ(in, bottomUp) << "format " << format;
  }
  Bytes i420 = enctest::Noise(640 * 480 * 3 / 2, 4);
  const Encoded e = Encode(0, i420, 640, 480, 1);
  // Both size fields need their high byte here: 480 = 0x01E0 and 640 = 0x0280.
  EXPECT_EQ(Bytes(e.out.begin() + 159, e.out.begin() + 163), (Bytes{0x01, 0xE0, 0x02, 0x80}));
}

TEST(JpegEncodeStream, BoundedEntryStopsAtItsCapacity) {
  Bytes in = enctest::Noise(48 * 32 * 2, 8);
  Bytes roomy(norvex::jpegenc::EncodeCapacity(3, 48, 32));
  Bytes work = in;
  // Format 3 reads two bytes a pixel, which matches the 48 x 32 x 2 bytes of noise.
  const int64_t n = norvex::jpegenc::EncodeJpegBounded(3, roomy.data(), roomy.size(), work.data(), 48, 32, 4);
  ASSERT_GT(n, 607);
  // The capacities cover the inside of the header (0, 1, 300), exactly the 607-byte header, and
  // the values around the full length n.
  for (size_t capacity : {size_t{0}, size_t{1}, size_t{300}, size_t{607}, size_t(n) - 1, size_t(n), size_t(n) + 1}) {
    SCOPED_TRACE(capacity);
    Bytes out(static_cast<size_t>(n) + 8, 0xAA);
    // Each call starts from the same input bytes.
    work = in;
    const int64_t r = norvex::jpegenc::EncodeJpegBounded(3, out.data(), capacity, work.data(), 48, 32, 4);
    // Only a capacity of n + 1 or more succeeds; the zero written after EOI needs room too, so a
    // capacity of n is refused.
    EXPECT_EQ(r, capacity >= size_t(n) + 1 ? n : -1);
    // No byte at or past the capacity is written, whether the call succeeds or not.
    for (size_t i = capacity; i < out.size(); ++i) ASSERT_EQ(out[i], 0xAA) << i;
    if (r == n) {
      // A bounded success gives the same bytes as the unbounded call, trailing zero included.
      EXPECT_EQ(Bytes(out.begin(), out.begin() + n + 1), Bytes(roomy.begin(), roomy.begin() + n + 1));
    }
  }
}

}  // namespace
