// ExtractBitmapFromAviFile on files that ffmpeg writes, against ffmpeg's own decode of the same frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "codec/norvex.h"
#include "platform/avifile/avifile.h"
#include "tests/support/avi_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

bool HaveFfmpeg() { return std::system("command -v ffmpeg > /dev/null 2>&1") == 0; }

bool Shell(const std::string& cmd) { return std::system((cmd + " > /dev/null 2>&1").c_str()) == 0; }

Bytes ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// A top-down picture of rows w x 3 turned bottom-up.
Bytes Flipped(const Bytes& topDown, int w, int h) {
  Bytes out(topDown.size());
  const size_t row = size_t(w) * 3;
  for (int y = 0; y < h; ++y) std::copy_n(topDown.begin() + y * row, row, out.begin() + (h - 1 - y) * row);
  return out;
}

struct Kind {
  const char* name;
  int width, height;
  const char* encode;     // ffmpeg options that write the stream
  const char* native;     // frame 1 taken out as this raw layout; null: decoded straight to bgr24
  const char* fullRange;  // and converted from it as full-range YUV by this layout
  DWORD compression;
  int maxDiff;  // largest difference from ffmpeg's picture
  double minPsnr;
};

// Raw BGR24 is copied exactly; raw YUV is converted with the library's full-range tables, whose
// quarter-unit sums are floored (0 or 1 below a rounded conversion, 2 allowed); motion JPEG meets
// another inverse DCT (the JPEG peer tolerances).
const Kind kKinds[] = {
    {"bgr24", 96, 64, "-c:v rawvideo -pix_fmt bgr24 -flipped_raw_rgb 1", nullptr, nullptr, BI_RGB, 0, 0},
    {"i420", 96, 64, "-c:v rawvideo -pix_fmt yuv420p", "yuv420p", "yuvj420p", MakeFourCC('I', '4', '2', '0'), 2, 0},
    {"yv12", 96, 64, "-c:v rawvideo -vf shuffleplanes=0:2:1 -pix_fmt yuv420p -vtag YV12", "yuv420p", "yuvj420p",
     MakeFourCC('Y', 'V', '1', '2'), 2, 0},
    {"yuy2", 96, 64, "-c:v rawvideo -pix_fmt yuyv422", "yuyv422", "yuyv422", MakeFourCC('Y', 'U', 'Y', '2'), 2, 0},
    {"uyvy", 96, 64, "-c:v rawvideo -pix_fmt uyvy422", "uyvy422", "uyvy422", MakeFourCC('U', 'Y', 'V', 'Y'), 2, 0},
    {"mjpg_std", 90, 62, "-c:v mjpeg -q:v 2 -huffman default", nullptr, nullptr, MakeFourCC('M', 'J', 'P', 'G'), 5, 48},
    {"mjpg_opt", 90, 62, "-c:v mjpeg -q:v 2", nullptr, nullptr, MakeFourCC('M', 'J', 'P', 'G'), 5, 48},
};

void PrintTo(const Kind& k, std::ostream* os) { *os << k.name; }

constexpr const char* kSws = "-sws_flags neighbor+full_chroma_inp+full_chroma_int+accurate_rnd+bitexact";

class FfmpegFile : public ::testing::TestWithParam<Kind> {};

TEST_P(FfmpegFile, FrameOneMatchesFfmpeg) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  const Kind& k = GetParam();
  const std::string avi = avitest::TempAviPath(std::string(k.name) + ".avi");
  const std::string raw = avitest::TempAviPath(std::string(k.name) + ".raw");
  const std::string bgr = avitest::TempAviPath(std::string(k.name) + ".bgr");
  const std::string size = std::to_string(k.width) + "x" + std::to_string(k.height);
  ASSERT_TRUE(Shell("ffmpeg -v error -y -f lavfi -i testsrc2=s=" + size + ":r=15 -frames:v 4 " + k.encode + " " + avi));
  const std::string frameOne = "-vf 'select=eq(n\\,1)' -vsync 0 -frames:v 1 -f rawvideo";
  if (k.native == nullptr) {
    ASSERT_TRUE(Shell("ffmpeg -v error -y -i " + avi + " " + frameOne + " -pix_fmt bgr24 " + kSws + " " + bgr));
  } else {
    ASSERT_TRUE(Shell("ffmpeg -v error -y -i " + avi + " " + frameOne + " -pix_fmt " + k.native + " " + raw));
    ASSERT_TRUE(Shell("ffmpeg -v error -y -f rawvideo -color_range pc -pix_fmt " + std::string(k.fullRange) + " -s " +
                      size + " -i " + raw + " -f rawvideo -pix_fmt bgr24 " + kSws + " " + bgr));
  }
  const Bytes peer = Flipped(ReadAll(bgr), k.width, k.height);
  ASSERT_EQ(peer.size(), size_t(k.width) * k.height * 3);

  BITMAPINFOHEADER bmih{};
  int32_t frames = -1;
  float seconds = -1;
  Bytes pixels(peer.size() + 16, 0xA5);
  ASSERT_EQ(ExtractBitmapFromAviFile(avi.c_str(), &bmih, nullptr, &frames, &seconds), 1);
  EXPECT_EQ(bmih.biCompression, k.compression);
  EXPECT_EQ(frames, 4);
  EXPECT_FLOAT_EQ(seconds, 0.266f);
  ASSERT_EQ(ExtractBitmapFromAviFile(avi.c_str(), &bmih, pixels.data(), nullptr, nullptr), 1);
  EXPECT_EQ(bmih.biSize, 40u);
  EXPECT_EQ(bmih.biWidth, k.width);
  EXPECT_EQ(bmih.biHeight, k.height);
  EXPECT_EQ(bmih.biBitCount, 24);
  EXPECT_EQ(bmih.biCompression, DWORD{BI_RGB});
  EXPECT_EQ(bmih.biSizeImage, peer.size());
  EXPECT_EQ(Bytes(pixels.begin() + peer.size(), pixels.end()), Bytes(16, 0xA5)) << "wrote past the picture";

  int worst = 0;
  double squares = 0;
  for (size_t i = 0; i < peer.size(); ++i) {
    const int d = std::abs(int(pixels[i]) - int(peer[i]));
    worst = std::max(worst, d);
    squares += double(d) * d;
  }
  EXPECT_LE(worst, k.maxDiff);
  if (k.minPsnr > 0) {
    const double psnr = squares == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * double(peer.size()) / squares);
    EXPECT_GE(psnr, k.minPsnr);
  }
  EXPECT_EQ(avifile::LiveFiles(), 0);
  EXPECT_EQ(avifile::LiveStreams(), 0);
  EXPECT_EQ(avifile::InitDepth(), 0);
}

// Raw BGR24 whose rows ffmpeg pads to 4 bytes, where h padded rows are also the frame size plus 4: read
// at the padded stride, frame 1 exactly as ffmpeg decodes it.
TEST(FfmpegPaddedRows, Bgr24RowsAreReadAtTheirStride) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  for (const auto& [w, h] : {std::pair{2, 2}, std::pair{101, 4}}) {
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    SCOPED_TRACE(size);
    const size_t frame = size_t(w) * h * 3;
    Bytes input(frame * 3);
    for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<uint8_t>(i * 7 + i / 5);
    const std::string raw = avitest::TempAviPath("padded.raw"), avi = avitest::TempAviPath("padded.avi");
    const std::string bgr = avitest::TempAviPath("padded.bgr");
    avitest::WriteFileBytes(raw, input);
    ASSERT_TRUE(Shell("ffmpeg -v error -y -f rawvideo -pix_fmt bgr24 -s " + size + " -r 15 -i " + raw +
                      " -c:v rawvideo -pix_fmt bgr24 -flipped_raw_rgb 1 " + avi));
    ASSERT_TRUE(
        Shell("ffmpeg -v error -y -i " + avi + " -vf 'select=eq(n\\,1)' -vsync 0 -frames:v 1 -f rawvideo " + bgr));
    const Bytes peer = Flipped(ReadAll(bgr), w, h);
    ASSERT_EQ(peer.size(), frame);
    BITMAPINFOHEADER bmih{};
    Bytes pixels(frame, 0xA5);
    ASSERT_EQ(ExtractBitmapFromAviFile(avi.c_str(), &bmih, pixels.data(), nullptr, nullptr), 1);
    EXPECT_EQ(pixels, peer);
  }
}

// ffmpeg's default raw BGR24 is top-down with a negative height: refused, nothing written.
TEST(FfmpegTopDown, Bgr24IsRefused) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  const std::string avi = avitest::TempAviPath("topdown.avi");
  ASSERT_TRUE(
      Shell("ffmpeg -v error -y -f lavfi -i testsrc2=s=32x16:r=15 -frames:v 3 -c:v rawvideo -pix_fmt bgr24 " + avi));
  BITMAPINFOHEADER bmih{};
  Bytes pixels(32 * 16 * 3, 0xA5);
  EXPECT_EQ(ExtractBitmapFromAviFile(avi.c_str(), &bmih, pixels.data(), nullptr, nullptr), 0);
  EXPECT_EQ(bmih.biHeight, -16);
  EXPECT_EQ(pixels, Bytes(pixels.size(), 0xA5));
  EXPECT_EQ(avifile::LiveFiles(), 0);
  EXPECT_EQ(avifile::LiveStreams(), 0);
}

// ffmpeg's H.263 (QCIF) in an AVI: frame 0, the picture the H.263 reader decodes, against ffmpeg's decode
// of it. The decoder here reads block 5 as Cr: ffmpeg's chroma planes are swapped before its conversion.
TEST(FfmpegH263, FrameZeroMatchesFfmpeg) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  const int w = 176, h = 144;
  const std::string avi = avitest::TempAviPath("h263.avi");
  const std::string bgr = avitest::TempAviPath("h263.bgr");
  ASSERT_TRUE(Shell("ffmpeg -v error -y -f lavfi -i testsrc2=s=176x144:r=15 -frames:v 4 -c:v h263 -q:v 2 " + avi));
  ASSERT_TRUE(Shell("ffmpeg -v error -y -i " + avi +
                    " -vf 'select=eq(n\\,0),shuffleplanes=0:2:1' -vsync 0 -frames:v 1 -f rawvideo -pix_fmt bgr24 " +
                    kSws + " " + bgr));
  const Bytes peer = Flipped(ReadAll(bgr), w, h);
  ASSERT_EQ(peer.size(), size_t(w) * h * 3);
  BITMAPINFOHEADER bmih{};
  int32_t frames = -1;
  float seconds = -1;
  Bytes pixels(peer.size(), 0xA5);
  ASSERT_EQ(ExtractBitmapFromAviFile(avi.c_str(), &bmih, pixels.data(), &frames, &seconds), 1);
  EXPECT_EQ(frames, 4);
  EXPECT_FLOAT_EQ(seconds, 0.266f);
  EXPECT_EQ(bmih.biWidth, w);
  EXPECT_EQ(bmih.biHeight, h);
  EXPECT_EQ(bmih.biCompression, DWORD{BI_RGB});
  double squares = 0;
  for (size_t i = 0; i < peer.size(); ++i) squares += double(pixels[i] - peer[i]) * (pixels[i] - peer[i]);
  const double psnr = squares == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * double(peer.size()) / squares);
  EXPECT_GE(psnr, 40.0);  // 43.7 measured
  EXPECT_EQ(avifile::LiveFiles(), 0);
  EXPECT_EQ(avifile::LiveStreams(), 0);
  EXPECT_EQ(avifile::InitDepth(), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FfmpegFile, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

}  // namespace
