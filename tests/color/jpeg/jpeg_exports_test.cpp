// The file exports and their fixed figures: probe answers, rounded sizes, bitmap files.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstring>

#include "codec/color/convert/planar_convert.h"
#include "codec/color/jpeg/jpeg_decoder.h"
#include "codec/color/jpeg/jpeg_file_exports.h"
#include "codec/norvex.h"
#include "tests/color/jpeg/jpeg_fixtures.h"

namespace {

using namespace jpegtest;
using Bytes = std::vector<uint8_t>;

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The probe (all outputs null) answers the byte count to allocate: width and height rounded up to
// whole MCUs, times three. For s420 100x75 the MCUs are 16 x 16, so 112 x 80 x 3 = 26880; grey
// 33x17 has 8 x 8 MCUs, so 40 x 24 x 3 = 2880. Progressive and missing files answer small fixed
// codes instead of a size.
TEST(JpegProbe, AnswersMcuPaddedSizeTimesThree) {
  struct {
    const char* file;
    int32_t answer;
  } const cases[] = {
      {"photo-640x480.jpg", 921600},        // no padding
      {"s420-100x75.jpg", 26880},           // 112 x 80
      {"grey-33x17.jpg", 2880},             // 40 x 24
      {"grey22-100x75.jpg", 104 * 80 * 3},  // one block per MCU whatever the declared factors
      {"ff444-100x75.jpg", 104 * 80 * 3},   // 1x2 in all three components: MCUs of 8 x 16
      {"progressive-100x75.jpg", 5},
      {"no-such-file.jpg", 9},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JPEGToYUV(DataPath(c.file).c_str(), nullptr, nullptr, nullptr, nullptr), c.answer) << c.file;
  }
}

// After decoding, the reported width is rounded up to 4 and the height to 2 (75 to 76, 33 to 36,
// 17 to 20, 9 to 10). Kind is 0 for 4:2:0, 1 for 4:2:2, 2 for full-resolution chroma and 3 for
// grey.
TEST(JpegFileDecoder, RoundedSizesAndHeaders) {
  struct {
    const char* file;
    int32_t width, height, kind;
  } const cases[] = {
      {"s420-100x75.jpg", 100, 76, 0}, {"grey-33x17.jpg", 36, 18, 3},    {"grey-30x15.jpg", 32, 16, 3},
      {"s422-100x75.jpg", 100, 76, 1}, {"ff444-100x75.jpg", 100, 76, 2}, {"s420-17x9.jpg", 20, 10, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = DataPath(c.file);
    // The first call sizes the buffer from the probe. The second call fills it and answers 1 on
    // success.
    Bytes out(size_t(JPEGToYUV(path.c_str(), nullptr, nullptr, nullptr, nullptr)));
    int32_t w = 0, h = 0, kind = -1;
    ASSERT_EQ(JPEGToYUV(path.c_str(), out.data(), &w, &h, &kind), 1);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    EXPECT_EQ(kind, c.kind);

    BITMAPINFOHEADER header;
    // The 0x5A fill shows which header fields the decoder leaves unwritten.
    std::memset(&header, 0x5A, sizeof header);
    Bytes bgr(size_t(3) * w * h);
    // Mode 0 answers 0 and writes the whole 40-byte info header with a bottom-up BGR24 bitmap. The
    // width is already a multiple of 4, so rows carry no padding and the image size is exactly 3 x
    // w x h.
    ASSERT_EQ(norvex::DecodeJpgFile(path.c_str(), &header, bgr.data(), bgr.size(), 0), 0);
    EXPECT_EQ(header.biSize, 40u);
    EXPECT_EQ(header.biWidth, w);
    EXPECT_EQ(header.biHeight, h);
    EXPECT_EQ(header.biPlanes, 1);
    EXPECT_EQ(header.biBitCount, 24);
    EXPECT_EQ(header.biCompression, 0u);
    EXPECT_EQ(header.biSizeImage, uint32_t(3 * w * h));
    EXPECT_EQ(header.biXPelsPerMeter, 1);
    EXPECT_EQ(header.biYPelsPerMeter, 1);
    EXPECT_EQ(header.biClrUsed, 0u);
    EXPECT_EQ(header.biClrImportant, 0u);

    // Other modes give the raw planes and set only width, height and kind.
    std::memset(&header, 0x5A, sizeof header);
    Bytes raw(out.size());
    // Mode 2 of the file decoder, given the probe's room, yields the same bytes as JPEGToYUV. The
    // kind is passed back in biCompression, and biSize keeps the fill.
    ASSERT_EQ(norvex::DecodeJpgFile(path.c_str(), &header, raw.data(), raw.size(), 2), 0);
    EXPECT_EQ(header.biWidth, w);
    EXPECT_EQ(header.biHeight, h);
    EXPECT_EQ(header.biCompression, uint32_t(kind));
    EXPECT_EQ(header.biSize, 0x5A5A5A5Au);
    EXPECT_EQ(raw, out);
  }
  // A refused progressive file answers 0 and leaves all three outputs at 7, hence the sum of 21.
  int32_t w = 7, h = 7, kind = 7;
  Bytes out(100);
  EXPECT_EQ(JPEGToYUV(DataPath("progressive-100x75.jpg").c_str(), out.data(), &w, &h, &kind), 0);
  EXPECT_EQ(w + h + kind, 21) << "outputs untouched on failure";
}

// The memory decoder's modes 1 and 2 are its raw planes rearranged: I420 and YUY2 of the kind.
TEST(JpegMemoryDecoder, ModesOneAndTwoFollowTheRawPlanes) {
  // One file of each kind, grey included.
  for (const char* file :
       {"s420-100x75.jpg", "s422-100x75.jpg", "ff444-100x75.jpg", "s444-100x75.jpg", "grey-30x15.jpg"}) {
    SCOPED_TRACE(file);
    const Bytes jpeg = ReadFile(DataPath(file));
    norvex::JpgPicture pic{};
    // 64 KiB is ample for mode 3 of these pictures; 100 x 76 x 3 = 22800 at most.
    Bytes raw(1 << 16);
    // Mode 3 gives the raw planes: Y of W x H, then Cb and Cr. Chroma is half width for kinds 0
    // and 1 and half height for kind 0 only; at 100 x 76, kind 0 gives 50 x 38 chroma planes.
    ASSERT_EQ(norvex::DecodeJpgMemory(raw.data(), raw.size(), jpeg.data(), int32_t(jpeg.size()), 3, &pic), 0);
    const int W = pic.width, H = pic.height;
    const uint8_t* y = raw.data();
    const uint8_t* cb = y + W * H;
    const int cw = pic.kind == 2 ? W : W / 2, ch = pic.kind == 0 ? H / 2 : H;
    const uint8_t* cr = cb + cw * ch;
    // Grey has no chroma planes, so YUY2 must carry the neutral 128. Kind 2 takes the left pixel
    // of each pair from its full-width plane, without averaging.
    auto chroma = [&](const uint8_t* plane, int row, int col) -> int {  // at picture row, pixel pair col
      if (pic.kind == 3) return 128;
      const int r = pic.kind == 0 ? row / 2 : row;
      return plane[r * cw + (pic.kind == 2 ? 2 * col : col)];
    };
    Bytes yuy2(size_t(2) * W * H), i420(size_t(3) * W * H / 2);
    // On the memory decoder, mode 2 is YUY2 and mode 1 is I420; both answer 0 on success.
    ASSERT_EQ(MJpgDecode_Internal(yuy2.data(), jpeg.data(), int32_t(jpeg.size()), 2), 0);
    ASSERT_EQ(MJpgDecode_Internal(i420.data(), jpeg.data(), int32_t(jpeg.size()), 1), 0);
    int bad = 0;
    for (int r = 0; r < H; ++r) {
      for (int k = 0; k < W / 2; ++k) {
        // Each pixel pair packs as Y0, U, Y1, V at 4 bytes per pair.
        const uint8_t* q = yuy2.data() + size_t(r) * 2 * W + 4 * k;
        bad += q[0] != y[r * W + 2 * k] || q[2] != y[r * W + 2 * k + 1] || q[1] != chroma(cb, r, k) ||
               q[3] != chroma(cr, r, k);
      }
    }
    EXPECT_EQ(bad, 0) << "YUY2";
    // The I420 luma plane equals the raw Y plane for every kind.
    EXPECT_TRUE(std::equal(y, y + W * H, i420.begin()));
    if (pic.kind == 0) {
      // For kind 0 the raw planes already are I420, so the first 1.5 x W x H bytes match.
      EXPECT_TRUE(std::equal(raw.begin(), raw.begin() + 3 * W * H / 2, i420.begin()));
    } else if (pic.kind == 1) {  // the upper of each pair of chroma rows
      for (int r = 0; r < H / 2; ++r) {
        // Only the Cb plane is checked here; I420 chroma row r starts at W x H + r x W / 2.
        EXPECT_TRUE(std::equal(cb + 2 * r * cw, cb + 2 * r * cw + W / 2, i420.begin() + W * H + r * W / 2)) << r;
      }
    } else if (pic.kind == 2) {  // the truncated mean of each 2 x 2 cell
      for (int p = 0; p < 2; ++p) {
        const uint8_t* in = p == 0 ? cb : cr;
        // The I420 Cb plane follows luma, and Cr follows it at a further (W / 2) x (H / 2). For
        // example, samples 10, 11, 12 and 12 sum to 45, which gives 11.
        const uint8_t* out = i420.data() + W * H + p * (W / 2) * (H / 2);
        for (int r = 0; r < H / 2; ++r) {
          for (int k = 0; k < W / 2; ++k) {
            const uint8_t* a = in + 2 * r * W + 2 * k;
            bad += out[r * (W / 2) + k] != (a[0] + a[1] + a[W] + a[W + 1]) / 4;
          }
        }
      }
      EXPECT_EQ(bad, 0) << "I420 chroma";
    }
  }
}

// ConvertJpgToBitmap answers 1 on success. The 17x9 picture decodes at 20 x 10, so rows are 60
// bytes and the pixels take 600. Adding the 14-byte file header and the 40-byte info header gives
// 654 bytes and a pixel offset of 54.
TEST(JpegBitmapFile, ConvertWritesTheExpectedFile) {
  const std::string bmp = TempPath("17x9.bmp");
  ASSERT_EQ(ConvertJpgToBitmap(DataPath("s420-17x9.jpg").c_str(), bmp.c_str()), 1);
  const Bytes file = ReadFile(bmp);
  ASSERT_EQ(file.size(), 654u);
  BITMAPFILEHEADER fh;
  BITMAPINFOHEADER ih;
  std::memcpy(&fh, file.data(), sizeof fh);
  std::memcpy(&ih, file.data() + 14, sizeof ih);
  EXPECT_EQ(uint32_t(fh.bfType), 0x4D42u);
  EXPECT_EQ(uint32_t(fh.bfSize), 654u);
  EXPECT_EQ(uint32_t(fh.bfOffBits), 54u);
  EXPECT_EQ(ih.biWidth, 20);
  EXPECT_EQ(ih.biHeight, 10);
  EXPECT_EQ(ih.biSizeImage, 600u);
  // The pixels are the file decoder's bitmap.
  const Bytes jpeg = ReadFile(DataPath("s420-17x9.jpg"));
  Bytes bgr(600);
  // Mode 0 of the memory decoder gives the same bottom-up BGR bytes that the file holds after its
  // headers.
  ASSERT_EQ(MJpgDecode_Internal(bgr.data(), jpeg.data(), int32_t(jpeg.size()), 0), 0);
  EXPECT_TRUE(std::equal(bgr.begin(), bgr.end(), file.begin() + 54));
  std::remove(bmp.c_str());

  // A picture that ends before its frame header gives the two headers alone.
  const std::string empty = TempPath("empty.jpg");
  // The file holds only the start-of-image and end-of-image markers, yet the conversion still
  // answers 1.
  WriteFile(empty, {0xFF, 0xD8, 0xFF, 0xD9});
  ASSERT_EQ(ConvertJpgToBitmap(empty.c_str(), bmp.c_str()), 1);
  EXPECT_EQ(ReadFile(bmp).size(), 54u);
  std::remove(bmp.c_str());
  std::remove(empty.c_str());
}

// Each failure answers 0: an unwritable directory, a missing input or a refused progressive input.
TEST(JpegBitmapFile, FailuresLeaveNoFile) {
  const std::string jpeg = DataPath("s420-17x9.jpg");
  EXPECT_EQ(ConvertJpgToBitmap(jpeg.c_str(), "/nonexistent-dir/out.bmp"), 0);
  const std::string bmp = TempPath("none.bmp");
  EXPECT_EQ(ConvertJpgToBitmap(DataPath("no-such.jpg").c_str(), bmp.c_str()), 0);
  EXPECT_FALSE(Exists(bmp));
  EXPECT_EQ(ConvertJpgToBitmap(DataPath("progressive-100x75.jpg").c_str(), bmp.c_str()), 0);
  EXPECT_FALSE(Exists(bmp));

  // A write that fails part-way (file size limit) is reported and the partial file removed.
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  // SIGXFSZ is ignored so that exceeding the limit makes the write fail instead of killing the
  // test process.
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // A 100-byte soft limit lets the 654-byte bitmap start but not finish.
  small.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int32_t r = ConvertJpgToBitmap(jpeg.c_str(), bmp.c_str());
  // The old limit and handler are restored before any expectation, so later tests write normally.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(r, 0);
  EXPECT_FALSE(Exists(bmp));
}

// The probe skips DHT by its length while the file decoder reads the tables until a marker follows
// them, so a crafted file shows them different frame headers: the decode is held to the probe's size.
TEST(JpegFileDecoder, FrameHiddenFromTheProbeIsRefused) {
  // The DHT holds one code of length 1: a class and id byte, 16 code-length counts, then one
  // value.
  Bytes f = {0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x00, 0x00, 1};  // DHT: DC table 0, one code of length 1
  f.insert(f.end(), 15, 0);
  f.push_back(0);                                                                               // its value
  // A SOF0 of 8-bit precision, 256 x 256, with one component (id 1, sampling 0x11, table 0),
  // followed by an end marker.
  const Bytes big = {0xFF, 0xC0, 0, 11, 8, 0x01, 0x00, 0x01, 0x00, 1, 1, 0x11, 0, 0xFF, 0xD9};  // 256 x 256
  f.insert(f.end(), big.begin(), big.end());
  // The DHT length counts its own two bytes, so f.size() - 4 covers the table and the whole 256 x
  // 256 frame. The probe therefore skips over that frame, while the file decoder stops after the
  // table at the FF C0.
  const uint16_t length = uint16_t(f.size() - 4);
  f[4] = uint8_t(length >> 8), f[5] = uint8_t(length);
  const Bytes small = {0xFF, 0xC0, 0, 11, 8, 0, 8, 0, 8, 1, 1, 0x11, 0, 0xFF, 0xD9};  // 8 x 8 grey
  f.insert(f.end(), small.begin(), small.end());
  const std::string path = TempPath("hidden.jpg");
  WriteFile(path, f);

  const int32_t size = JPEGToYUV(path.c_str(), nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(size, 8 * 8 * 3);
  // The 0xA5 fill proves that the refusing decode writes nothing.
  Bytes out(size_t(size), 0xA5);  // what the probe asked for
  int32_t w = 0, h = 0, kind = 0;
  EXPECT_EQ(JPEGToYUV(path.c_str(), out.data(), &w, &h, &kind), 0);
  EXPECT_EQ(out, Bytes(out.size(), 0xA5));
  const std::string bmp = TempPath("hidden.bmp");
  EXPECT_EQ(ConvertJpgToBitmap(path.c_str(), bmp.c_str()), 0);
  EXPECT_FALSE(Exists(bmp));
  // Given room, the file decoder delivers the frame it met.
  Bytes room(256 * 256 * 3);
  BITMAPINFOHEADER header{};
  EXPECT_EQ(norvex::DecodeJpgFile(path.c_str(), &header, room.data(), room.size(), 0), 0);
  EXPECT_EQ(header.biWidth, 256);
  std::remove(path.c_str());
}

// An 8-bit header carries a 256-entry palette, so the pixels start at 14 + 40 + 1024 = 1078. Each
// 3-byte row pads to 4, giving 8 bytes for 2 rows. The negative height is made positive in the
// caller's own header too.
TEST(JpegBitmapFile, ColourTableAndRunLengthSizes) {
  struct Header {
    BITMAPINFOHEADER info;
    uint32_t colours[256];
  } h{};
  h.info.biSize = 40;
  h.info.biWidth = 3;
  h.info.biHeight = -2;  // written as its absolute value
  h.info.biBitCount = 8;
  // Entry i repeats i in each of its three low bytes, so palette entry 200 starts with the byte
  // 200.
  for (uint32_t i = 0; i < 256; ++i) h.colours[i] = i * 0x010101u;
  const Bytes pixels(64, 7);
  const std::string bmp = TempPath("table.bmp");
  ASSERT_EQ(norvex::WriteBitmapFile(&h.info, pixels.data(), bmp.c_str()), 1);
  Bytes file = ReadFile(bmp);
  BITMAPFILEHEADER fh;
  std::memcpy(&fh, file.data(), sizeof fh);
  EXPECT_EQ(uint32_t(fh.bfOffBits), 1078u);
  EXPECT_EQ(uint32_t(fh.bfSize), 1078u + 8);  // rows of 4 bytes, 2 rows
  EXPECT_EQ(file.size(), 1078u + 8);
  EXPECT_EQ(h.info.biHeight, 2);
  EXPECT_EQ(file[54 + 4 * 200], 200);

  // Under RLE8 the pixel data size comes from biSizeImage (37) rather than from the rows, and
  // biClrUsed of 2 shrinks the palette to 8 bytes.
  h.info.biCompression = BI_RLE8;
  h.info.biSizeImage = 37;
  h.info.biClrUsed = 2;
  ASSERT_EQ(norvex::WriteBitmapFile(&h.info, pixels.data(), bmp.c_str()), 1);
  file = ReadFile(bmp);
  EXPECT_EQ(file.size(), 54u + 8 + 37);
  std::remove(bmp.c_str());
}

TEST(YuvToRgb, FillsTheHeaderAndConvertsByKind) {
  BITMAPINFOHEADER h{};
  // With null buffers, YUVToRGB only fills the header and answers 1. At width 6, a row of 18 bytes
  // pads to 20, so 2 rows make 40.
  EXPECT_EQ(YUVToRGB(nullptr, nullptr, &h, 6, 2, 0), 1);
  EXPECT_EQ(h.biSizeImage, 40u);  // rows of 20 bytes
  EXPECT_EQ(h.biWidth, 6);
  EXPECT_EQ(h.biHeight, 2);
  EXPECT_EQ(h.biBitCount, 24);
  EXPECT_EQ(h.biXPelsPerMeter, 1);

  const int W = 8, H = 4;
  Bytes yuv(size_t(3) * W * H);
  // A wrapping ramp (i x 37 + 11, modulo 256) so that every plane holds varied values.
  for (size_t i = 0; i < yuv.size(); ++i) yuv[i] = uint8_t(i * 37 + 11);
  auto convert = [&](int32_t kind) {
    Bytes rgb(size_t(3) * W * H, 0);
    EXPECT_EQ(YUVToRGB(yuv.data(), rgb.data(), &h, W, H, kind), 1);
    return rgb;
  };
  for (int32_t kind = 0; kind < 4; ++kind) {
    Bytes expected(size_t(3) * W * H, 0);
    // Each kind is expected to match the converter that kToBGR24ByKind holds at that index.
    norvex::kToBGR24ByKind[kind](expected.data(), yuv.data(), W, H);
    EXPECT_EQ(convert(kind), expected) << kind;
  }
  // Kinds outside 0 to 3 convert as kind 0.
  EXPECT_EQ(convert(7), convert(0));
  EXPECT_EQ(convert(-1), convert(0));
}

}  // namespace
