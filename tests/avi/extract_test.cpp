// ExtractBitmapFromAviFile on files of the test writer: the sample each reader takes, the QJPG,
// uncompressed and H.263 readers, the header it rewrites, hostile headers, and releases on every path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "codec/norvex.h"
#include "platform/avifile/avifile.h"
#include "tests/h263/h263_pictures.h"
#include "tests/support/avi_writer.h"
#include "tests/support/qjpg_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;
// Fills the caller's pixel buffer before each extraction, so Untouched can prove that a refused
// file wrote no pixel.
constexpr uint8_t kCanary = 0xA5;

// Gives the same bytes for the same seed. Different seeds give different samples: seed 1 starts
// 31, 44, 57. The i >> 9 term adds one more for every 512 bytes, so long samples do not repeat
// with a period of 256.
Bytes Pattern(size_t n, uint8_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed * 31 + i * 13 + (i >> 9));
  return b;
}

// Keeps the first n bytes, and n must not exceed b.size(). The tests use it to cut a 40-byte
// bitmap format down to 20 bytes.
Bytes Prefix(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n)); }

// Every field that the extractor reports starts at -1, so a test can tell when frames or seconds
// were never written.
struct Result {
  int32_t result = -1;
  BITMAPINFOHEADER bmih{};
  Bytes pixels;
  int32_t frames = -1;
  float seconds = -1;
};

// Writes the file and extracts with a canary-filled buffer of w x h x 3 (or none), then checks that
// everything was released.
Result Extract(const Bytes& file, int32_t w, int32_t h, bool withPixels = true) {
  const std::string path = avitest::TempAviPath("extract.avi");
  avitest::WriteFileBytes(path, file);
  Result r;
  // The buffer is empty when no pixels are asked for or a size is not positive. For 64 x 48 it
  // holds 9216 canary bytes.
  r.pixels.assign(withPixels && w > 0 && h > 0 ? size_t(w) * h * 3 : 0, kCanary);
  // Filling the header with 0x5A means a later comparison with the stream format proves that every
  // byte was written, not left over.
  std::memset(&r.bmih, 0x5A, sizeof r.bmih);
  // Pixels go in as null when withPixels is false, which asks only for the format, the length and
  // the duration.
  r.result =
      ExtractBitmapFromAviFile(path.c_str(), &r.bmih, withPixels ? r.pixels.data() : nullptr, &r.frames, &r.seconds);
  // These three counters must be back at zero after success and after every refusal, so each file,
  // stream and init is released on every path.
  EXPECT_EQ(avifile::LiveFiles(), 0);
  EXPECT_EQ(avifile::LiveStreams(), 0);
  EXPECT_EQ(avifile::InitDepth(), 0);
  return r;
}

bool Untouched(const Bytes& pixels) {
  for (uint8_t b : pixels) {
    if (b != kCanary) return false;
  }
  return true;
}

// Checks the 24-bit BI_RGB header written for a delivered picture. For example, biSizeImage is 64
// x 48 x 3 = 9216. biSize defaults to 40, and H.263 passes the stream format's own size through.
void ExpectDelivered(const BITMAPINFOHEADER& h, int32_t w, int32_t ht, DWORD size = 40) {
  EXPECT_EQ(h.biSize, size);
  EXPECT_EQ(h.biWidth, w);
  EXPECT_EQ(h.biHeight, ht);
  EXPECT_EQ(h.biPlanes, 1);
  EXPECT_EQ(h.biBitCount, 24);
  EXPECT_EQ(h.biCompression, DWORD{BI_RGB});
  EXPECT_EQ(h.biSizeImage, DWORD(w * ht * 3));
  EXPECT_EQ(h.biXPelsPerMeter, 1);
  EXPECT_EQ(h.biYPelsPerMeter, 1);
  EXPECT_EQ(h.biClrUsed, 0u);
  EXPECT_EQ(h.biClrImportant, 0u);
}

// --- QJPG ------------------------------------------------------------------------------------------

constexpr int kQW = 64, kQH = 48;

// A mode 6 frame of a picture that shifts with n, padded with zeros to at least minSize bytes.
Bytes QjpgFrame(int n, size_t minSize = 0) {
  std::vector<uint8_t> rgb = qjpgtest::SmoothRgb(kQW, kQH);
  // Adding 40 per picture wraps modulo 256, so each n gives a different picture and a wrongly
  // chosen sample shows up in the pixels.
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(rgb[i] + 40 * n);
  const qjpgtest::FramePlanes planes = qjpgtest::PlanesFromRgb(6, rgb.data(), kQW, kQH);
  Bytes frame = qjpgtest::MakeFrame(qjpgtest::EncodePayload(planes, {.quantSet = 1}), qjpgtest::FrameFlags(6, 1));
  // The zero padding after the frame lifts it past the 1024-byte threshold without changing what
  // the decoder reads.
  if (frame.size() < minSize) frame.resize(minSize, 0);
  return frame;
}

// Decodes with a fresh decoder of the same format, giving the reference that the extracted pixels
// must match.
Bytes QjpgDecoded(const Bytes& frame) {
  const BITMAPINFOHEADER format = qjpgtest::MakeStreamFormat(kQW, kQH, 0, 6, 1);
  QJPGDecoder* d = QJPGOpen(&format);
  Bytes out(size_t(kQW) * kQH * 3);
  const QJPGDecodeParams params{};
  EXPECT_EQ(QJPGDecode(d, frame.data(), out.data(), &params), 1);
  QJPGClose(d);
  return out;
}

// Puts the samples in a single video stream whose format is QJPG mode 6, quant set 1, at 64 x 48.
Bytes QjpgFile(std::vector<Bytes> samples, const avitest::Options& options = {}) {
  return avitest::WriteAvi(
      {avitest::VideoStream(avitest::FormatBytes(qjpgtest::MakeStreamFormat(kQW, kQH, 0, 6, 1)), std::move(samples))},
      options);
}

TEST(ExtractQjpg, DecodesTheSecondSampleOverAKilobyte) {
  const Bytes a = QjpgFrame(0, 1025), b = QjpgFrame(1, 1025), c = QjpgFrame(2, 1025);
  ASSERT_GT(QjpgFrame(0).size(), 14u);
  const Bytes expected = QjpgDecoded(b);
  // The first and second frames must decode differently, or taking the wrong one would still pass.
  ASSERT_NE(expected, QjpgDecoded(a));
  // Samples of 0 and 1024 bytes do not count; 1025 does.
  const struct {
    const char* what;
    std::vector<Bytes> samples;
    avitest::Options options;
  } kCases[] = {
      {"three frames", {a, b, c}, {}},
      {"small samples between", {Bytes(), a, Bytes(1024, 0), b, Bytes(7, 1), c}, {}},
      {"'rec ' lists and an AVIX part", {a, Bytes(1024, 0), b, c}, {.recGroup = 1, .avixAfter = 2}},
      {"with idx1", {a, b}, {.idx1 = true}},
  };
  // In every case the result is b, the second sample over 1024 bytes, whatever small samples, 'rec
  // ' lists, AVIX parts or index lie around it.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const Result r = Extract(QjpgFile(c.samples, c.options), kQW, kQH);
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.pixels, expected);
    ExpectDelivered(r.bmih, kQW, kQH);
    // The reported length counts every sample, the small ones included: six in the second case.
    EXPECT_EQ(r.frames, int32_t(c.samples.size()));
  }
}

TEST(ExtractQjpg, FailuresLeaveThePixelsAndTheStreamFormat) {
  const BITMAPINFOHEADER format = qjpgtest::MakeStreamFormat(kQW, kQH, 0, 6, 1);
  Bytes broken = QjpgFrame(1, 1025);
  // Cutting at 200 bytes and padding back to 1025 keeps the frame a candidate by size while its
  // decode fails.
  broken.resize(200);  // no end marker: the decoder fails part way
  broken.resize(1025, 0);
  const struct {
    const char* what;
    std::vector<Bytes> samples;
  } kCases[] = {
      {"one sample over 1024 bytes", {QjpgFrame(0, 1025), Bytes(1024, 0), Bytes(10, 0)}},
      {"the second frame fails to decode", {QjpgFrame(0, 1025), broken}},
      {"no samples", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const Result r = Extract(QjpgFile(c.samples), kQW, kQH);
    EXPECT_EQ(r.result, 0);
    EXPECT_TRUE(Untouched(r.pixels));
    // A refusal still writes bmih, as the stream format byte for byte.
    EXPECT_EQ(std::memcmp(&r.bmih, &format, sizeof format), 0);
  }
}

// --- Motion JPEG ---------------------------------------------------------------------------------------

// A picture larger than the stream's is cropped to its bottom-up rows and left columns; a smaller one
// is refused.
TEST(ExtractMjpg, CropsALargerPictureAndRefusesASmallerOne) {
  const DWORD mjpg = MakeFourCC('M', 'J', 'P', 'G');
  // Each n shifts the picture by 50, so the first and second samples decode differently.
  const auto jpeg = [](int w, int h, int n) {
    std::vector<uint8_t> rgb = qjpgtest::SmoothRgb(w, h);
    for (auto& v : rgb) v = static_cast<uint8_t>(v + 50 * n);
    return qjpgtest::EncodeBaselineJpeg(rgb.data(), w, h, 95);
  };
  const Bytes big = jpeg(100, 70, 1);  // decodes to 100 x 70
  // The picture must be over 1024 bytes to count as a sample.
  ASSERT_GT(big.size(), 1024u);
  Bytes whole(100 * 70 * 3);
  // The whole 100 x 70 decode, bottom-up, is the reference that the crop is cut from.
  ASSERT_EQ(MJpgDecode_Internal(whole.data(), big.data(), int32_t(big.size()), 0), 0);
  {
    // The stream declares 90 x 62, and the second sample, big, is the one decoded.
    const Result r = Extract(
        avitest::WriteAvi({avitest::VideoStream(avitest::BitmapFormat(90, 62, 24, mjpg), {jpeg(100, 70, 0), big})}), 90,
        62);
    ASSERT_EQ(r.result, 1);
    Bytes expected;
    // Rows are bottom-up, so the kept 62 rows are rows 8 to 69. Each takes the first 270 of its
    // 300 bytes: row 8 is bytes 2400 to 2669.
    for (int y = 70 - 62; y < 70; ++y) {
      expected.insert(expected.end(), whole.begin() + y * 300, whole.begin() + y * 300 + 270);
    }
    EXPECT_EQ(r.pixels, expected);
    ExpectDelivered(r.bmih, 90, 62);
  }
  {
    const Result r = Extract(
        avitest::WriteAvi({avitest::VideoStream(avitest::BitmapFormat(104, 70, 24, mjpg), {big, big})}), 104, 70);
    EXPECT_EQ(r.result, 0);
    EXPECT_TRUE(Untouched(r.pixels));
  }
}

// --- Uncompressed ----------------------------------------------------------------------------------

TEST(ExtractUncompressed, SamplesOfTheFrameSizeOrFourMore) {
  constexpr int w = 320, h = 240;
  const size_t frame = size_t(w) * h * 3;  // 230,400
  const Bytes chosen = Pattern(frame + 4, 3);
  // Only sizes of frame and frame + 4 qualify. Pattern(frame, 1) is the first that qualifies and
  // chosen is the second, so chosen wins. frame - 1 and frame + 5 are skipped.
  const std::vector<Bytes> samples = {Pattern(frame - 1, 0), Pattern(frame, 1), Pattern(frame + 5, 2), chosen,
                                      Pattern(frame, 4)};
  const Result r =
      Extract(avitest::WriteAvi({avitest::VideoStream(avitest::BitmapFormat(w, h, 24, BI_RGB), samples)}), w, h);
  ASSERT_EQ(r.result, 1);
  // Only the first 230,400 bytes of the chosen sample are compared; its last 4 bytes never reach
  // the picture.
  EXPECT_TRUE(std::equal(r.pixels.begin(), r.pixels.end(), chosen.begin()));
  ExpectDelivered(r.bmih, w, h);
}

// Rows padded to 4 bytes are read at that stride only when the sample is exactly h padded rows.
TEST(ExtractUncompressed, PaddedRowsOnlyWhenTheSampleIsAllOfThem) {
  // 2x2 has 6-byte rows padded to 8, and 2 rows make 16, so stride 8. 101x4 has 303 padded to 304,
  // times 4 is 1216. For 1x2, 10 is the 6-byte frame plus 4, so it is read plain, and likewise 1x1
  // at 3 + 4. 5x3 at 45 + 4 is plain, though padded rows would be 48. 4x3 has rows already
  // aligned: 36 + 4 is plain.
  const struct {
    int w, h;
    size_t sample, stride;  // stride 0: read plain
  } kCases[] = {
      {2, 2, 16, 8}, {101, 4, 1216, 304}, {1, 2, 10, 0}, {1, 1, 7, 0}, {5, 3, 49, 0}, {4, 3, 40, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    const std::vector<Bytes> samples = {Pattern(c.sample, 1), Pattern(c.sample, 2)};
    const Result r = Extract(
        avitest::WriteAvi({avitest::VideoStream(avitest::BitmapFormat(c.w, c.h, 24, BI_RGB), samples)}), c.w, c.h);
    ASSERT_EQ(r.result, 1);
    const size_t row = size_t(c.w) * 3;
    Bytes expected;
    for (int y = 0; y < c.h; ++y) {
      // Each row starts at y times the stride, and only its 3w pixel bytes are kept. The pixels
      // come from the second sample.
      const size_t at = y * (c.stride == 0 ? row : c.stride);
      expected.insert(expected.end(), samples[1].begin() + at, samples[1].begin() + at + row);
    }
    EXPECT_EQ(r.pixels, expected);
  }
}

TEST(ExtractUncompressed, EachLayoutThroughItsCopy) {
  constexpr int w = 32, h = 16;
  const struct {
    const char* fourcc;
    uint16_t bits;
    void (*copy)(uint8_t*, const uint8_t*, uint32_t, uint32_t);
  } kCases[] = {
      {"I420", 12, DDCopy_I420toRGB},
      {"YV12", 12, DDCopy_YV12toRGB},
      {"YUY2", 16, DDCopy_YUY2toRGB},
      {"UYVY", 16, DDCopy_UYVYtoRGB},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.fourcc);
    const DWORD fcc = MakeFourCC(c.fourcc[0], c.fourcc[1], c.fourcc[2], c.fourcc[3]);
    // The sample holds bits per pixel times w times h over 8 bytes: 768 for I420 and YV12 at 32 x
    // 16, and 1024 for YUY2 and UYVY.
    const size_t size = size_t(c.bits) * w * h / 8;
    const std::vector<Bytes> samples = {Pattern(size, 1), Pattern(size, 2), Pattern(size, 3)};
    const Result r =
        Extract(avitest::WriteAvi({avitest::VideoStream(avitest::BitmapFormat(w, h, c.bits, fcc), samples)}), w, h);
    ASSERT_EQ(r.result, 1);
    Bytes expected(size_t(w) * h * 3);
    // The library's own copy of the second sample is the expected picture.
    c.copy(expected.data(), samples[1].data(), w, h);
    EXPECT_EQ(r.pixels, expected);
    ExpectDelivered(r.bmih, w, h);
  }
}

// --- H.263 -------------------------------------------------------------------------------------------

// Pictures of our encoder for a w x h stream (a coded picture of more rows gets padding rows on top),
// from the bottom-up BGR24 source; the first is an I picture.
struct H263Stream {
  Bytes source;  // the first picture, bottom-up BGR24
  std::vector<Bytes> pictures;
};

H263Stream EncodeH263(int32_t w, int32_t h, int count) {
  using namespace norvex::h263::test;
  H263Stream s;
  Encoder enc(Header(w, h, BI_RGB));
  EXPECT_TRUE(enc.ok());
  for (int i = 0; i < count; ++i) {
    const Bytes in = InLayout(MakePlanes(w, h, i), Layout::kBgr24);
    if (i == 0) s.source = in;
    s.pictures.push_back(enc.Compress(i == 0, 2, in));
  }
  return s;
}

// The decoder's own picture of data, bottom-up BGR24 of the coded size.
Bytes DecodedH263(const Bytes& data, size_t outBytes) {
  norvex::h263::test::Decoder d;
  Bytes out(outBytes);
  EXPECT_EQ(norvex::h263::H263DecDecodeToRgb(d.state, data.data(), data.size(), out.data(), out.size()),
            norvex::h263::kH263DecOk);
  return out;
}

double Psnr(const Bytes& a, const Bytes& b) {
  double squares = 0;
  for (size_t i = 0; i < a.size(); ++i) squares += double(a[i] - b[i]) * (a[i] - b[i]);
  // Identical pictures give 99 instead of dividing by zero. b must be at least as long as a.
  return squares == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * double(a.size()) / squares);
}

// Writes size into the first four bytes, biSize, and zero-pads the format to it. 44 gives four
// extra zero bytes.
Bytes H263Format(int32_t w, int32_t h, uint32_t size = 40) {
  Bytes f = avitest::BitmapFormat(w, h, 24, MakeFourCC('H', '2', '6', '3'));
  f.resize(size, 0);
  std::memcpy(f.data(), &size, 4);
  return f;
}

// The first picture of the first five samples (or of all of fewer) is decoded; padding rows on top of
// the coded picture are left out; biSize stays as the stream format had it.
TEST(ExtractH263, DecodesTheFirstPictureWithoutItsPaddingRows) {
  // For 176x130 the coded picture is 176 x 144. The rows are bottom-up, so its 14 padding rows are
  // the last 176 x 14 x 3 bytes, and the extracted picture is the decoder's first 176 x 130 x 3
  // bytes.
  const struct {
    int32_t w, h;
    int count;
    size_t coded;  // bytes the decoder writes
    uint32_t formatSize;
  } kCases[] = {
      {176, 130, 7, 176 * 144 * 3, 40},  // 14 padding rows
      {160, 120, 2, 160 * 120 * 3, 44},  // coded 160 x 128; the decoder leaves out the top 8 rows
      {128, 96, 1, 128 * 96 * 3, 40},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    const H263Stream s = EncodeH263(c.w, c.h, c.count);
    const Result r =
        Extract(avitest::WriteAvi({avitest::VideoStream(H263Format(c.w, c.h, c.formatSize), s.pictures)}), c.w, c.h);
    ASSERT_EQ(r.result, 1);
    const Bytes decoded = DecodedH263(s.pictures[0], c.coded);
    // The extracted pixels must be a prefix of the decoder's own output of the first sample.
    EXPECT_TRUE(std::equal(r.pixels.begin(), r.pixels.end(), decoded.begin()));
    EXPECT_GE(Psnr(r.pixels, s.source), 25.0);  // about 16 with the padding rows in
    ExpectDelivered(r.bmih, c.w, c.h, c.formatSize);
    // The length counts every sample, even when only the first five are examined: 7 in the first
    // case.
    EXPECT_EQ(r.frames, c.count);
  }
}

TEST(ExtractH263, RefusalsLeaveThePixelsAndTheStreamFormat) {
  const H263Stream qcif = EncodeH263(176, 144, 3);
  Bytes cut = qcif.pictures[0];
  cut.resize(cut.size() / 2);
  Bytes noStart = qcif.pictures[0];
  // Flipping one bit in the third byte breaks the start code, so the picture is not recognised.
  noStart[2] ^= 0x80;  // the last bits of the start code
  const struct {
    const char* what;
    int32_t w, h;
    std::vector<Bytes> samples;
  } kCases[] = {
      {"no picture start code", 176, 144, {noStart, qcif.pictures[1]}},
      {"picture narrower than the stream", 180, 144, qcif.pictures},
      {"picture wider than the stream", 160, 120, qcif.pictures},
      {"picture of fewer rows than the stream", 176, 146, qcif.pictures},
      {"first picture cut short", 176, 144, {cut, qcif.pictures[1]}},
      {"no samples", 176, 144, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const Bytes format = H263Format(c.w, c.h);
    const Result r = Extract(avitest::WriteAvi({avitest::VideoStream(format, c.samples)}), c.w, c.h);
    EXPECT_EQ(r.result, 0);
    EXPECT_TRUE(Untouched(r.pixels));
    // The first 40 bytes of bmih must be the untouched stream format.
    EXPECT_EQ(std::memcmp(&r.bmih, format.data(), 40), 0);
  }
}

// --- What every reader refuses ----------------------------------------------------------------------

TEST(ExtractBitmap, HostileHeadersFailCleanly) {
  const auto format = [](int32_t w, int32_t h, uint16_t bits, const char* fcc) {
    return avitest::BitmapFormat(w, h, bits, fcc == nullptr ? BI_RGB : MakeFourCC(fcc[0], fcc[1], fcc[2], fcc[3]));
  };
  const struct {
    const char* what;
    Bytes format;
    size_t sampleSize;
    int32_t w, h;  // of the caller's buffer
  } kCases[] = {
      {"negative height", format(32, -16, 24, nullptr), 32 * 16 * 3, 32, 16},
      {"zero width", format(0, 16, 24, nullptr), 0, 32, 16},
      {"20-byte format", Prefix(format(32, 16, 24, nullptr), 20), 32 * 16 * 3, 32, 16},
      {"I420 of 8 bits a pixel", format(32, 16, 8, "I420"), 32 * 16, 32, 16},
      {"BI_RGB of 16 bits", format(32, 16, 16, nullptr), 32 * 16 * 2, 32, 16},
      {"YUY2 of odd width", format(33, 16, 16, "YUY2"), 33 * 16 * 2, 33, 16},
      {"I420 of odd height", format(32, 15, 12, "I420"), 32 * 15 * 3 / 2, 32, 15},
      {"another FourCC", format(32, 16, 24, "RGB3"), 32 * 16 * 3, 32, 16},
      {"picture over 256 MiB", format(16384, 8192, 24, nullptr), 0, 4, 4},
      {"MJPG that is no JPEG", format(32, 16, 24, "MJPG"), 4000, 32, 16},
      {"QJPG of zero height", format(32, 0, 24, "QJPG"), 4000, 32, 16},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::vector<Bytes> samples(3, Pattern(c.sampleSize, 9));
    const Bytes file = avitest::WriteAvi({avitest::VideoStream(c.format, samples)});
    const Result r = Extract(file, c.w, c.h);
    EXPECT_EQ(r.result, 0);
    EXPECT_TRUE(Untouched(r.pixels));
    // The stream format stands in bmih, zero-filled past a short one.
    Bytes expected(40, 0);
    // A 20-byte format fills the first 20 bytes and leaves the other 20 zero.
    std::memcpy(expected.data(), c.format.data(), std::min<size_t>(40, c.format.size()));
    EXPECT_EQ(std::memcmp(&r.bmih, expected.data(), 40), 0);
    // The length is still reported when a header is refused: 3 samples each time.
    EXPECT_EQ(r.frames, 3);
  }
}

TEST(ExtractBitmap, FilesWithoutAVideoStream) {
  avitest::Stream audio;
  audio.type = streamtypeAUDIO;
  audio.samples = {Pattern(100, 1)};
  avitest::Stream noFormat = avitest::VideoStream({}, {Pattern(100, 1)});
  noFormat.hasFormat = false;
  const struct {
    const char* what;
    Bytes file;
  } kCases[] = {
      {"audio only", avitest::WriteAvi({audio})},
      {"video without a format", avitest::WriteAvi({noFormat})},
      {"not an AVI file", Pattern(3000, 1)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const Result r = Extract(c.file, 8, 8);
    EXPECT_EQ(r.result, 0);
    EXPECT_TRUE(Untouched(r.pixels));
    // Without a video stream with a format, frames keeps its -1, so it is not written.
    EXPECT_EQ(r.frames, -1);
  }
  BITMAPINFOHEADER bmih{};
  // A missing file with null pixels, frames and seconds must fail without leaving an init open.
  EXPECT_EQ(ExtractBitmapFromAviFile(avitest::TempAviPath("absent.avi").c_str(), &bmih, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(avifile::InitDepth(), 0);
}

// --- Without pixels: the format, the length and the duration -----------------------------------------

TEST(ExtractBitmap, ReportsTheStreamWithoutDecoding) {
  const Bytes format = avitest::BitmapFormat(64, 48, 24, MakeFourCC('Q', 'J', 'P', 'G'));
  const struct {
    uint32_t rate, scale;
    int64_t length;
    size_t samples;
    int32_t frames;
    float seconds;
  } kCases[] = {
      {15, 1, -1, 100, 100, 6.666f},                                // 6666 ms
      {30000, 1001, 4, 4, 4, 0.133f},                               // 133.47 ms, truncated
      {0, 1, 10, 10, 10, 0.0f},                                     // no rate: 0 seconds
      {25, 1, 0, 3, 3, 0.12f},                                      // no length in the header: the samples found
      {0xFFFFFFFE, 0xFFFFFFFF, 5000000, 1, 5000000, 2147483.647f},  // past 64 bits: capped
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.rate);
    avitest::Stream s = avitest::VideoStream(format, std::vector<Bytes>(c.samples, Bytes(2000, 1)), c.rate);
    s.scale = c.scale;
    s.length = c.length;
    // A 0 x 0 size with no pixel buffer reports the format and the length without decoding
    // anything.
    const Result r = Extract(avitest::WriteAvi({s}), 0, 0, false);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(std::memcmp(&r.bmih, format.data(), 40), 0);
    EXPECT_EQ(r.frames, c.frames);
    EXPECT_FLOAT_EQ(r.seconds, c.seconds);
  }
  // frames and seconds may be null; a 20-byte format comes back zero-filled.
  const std::string path = avitest::TempAviPath("nulls.avi");
  avitest::WriteFileBytes(path, avitest::WriteAvi({avitest::VideoStream(Prefix(format, 20), {Bytes(10, 1)})}));
  BITMAPINFOHEADER bmih;
  std::memset(&bmih, 0x5A, sizeof bmih);
  EXPECT_EQ(ExtractBitmapFromAviFile(path.c_str(), &bmih, nullptr, nullptr, nullptr), 1);
  // Only the 20 bytes present are copied; every later field reads zero.
  EXPECT_EQ(std::memcmp(&bmih, format.data(), 20), 0);
  EXPECT_EQ(bmih.biXPelsPerMeter, 0);
  EXPECT_EQ(bmih.biClrImportant, 0u);
}

}  // namespace
