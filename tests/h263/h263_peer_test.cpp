// ffmpeg as the outside peer: it accepts and decodes our streams, and we decode its streams.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/h263/h263_pictures.h"

namespace norvex::h263::test {
namespace {

namespace fs = std::filesystem;

bool HaveFfmpeg() { return std::system("ffmpeg -version >/dev/null 2>&1") == 0; }

struct TempDir {
  fs::path path;
  TempDir() {
    char tmpl[] = "/tmp/norvex-h263-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() { fs::remove_all(path); }
};

void WriteFile(const fs::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

double Psnr(const uint8_t* a, const uint8_t* b, size_t n) {
  double se = 0;
  for (size_t i = 0; i < n; ++i) se += (a[i] - b[i]) * (a[i] - b[i]);
  if (se == 0) return 99.0;
  return 10.0 * std::log10(255.0 * 255.0 * static_cast<double>(n) / se);
}

// Bits of a byte string, MSB first.
struct Bits {
  std::vector<uint8_t> bytes;
  size_t n = 0;
  void Put(uint32_t v, int count) {
    for (int i = count - 1; i >= 0; --i) {
      if (n % 8 == 0) bytes.push_back(0);
      bytes.back() = static_cast<uint8_t>(bytes.back() | (((v >> i) & 1) << (7 - n % 8)));
      ++n;
    }
  }
};
uint32_t BitAt(const std::vector<uint8_t>& b, size_t i) { return (b[i / 8] >> (7 - i % 8)) & 1; }
uint32_t Field(const std::vector<uint8_t>& b, size_t at, int count) {
  uint32_t v = 0;
  for (int i = 0; i < count; ++i) v = (v << 1) | BitAt(b, at + i);
  return v;
}

// The picture header rewritten into an extended one with a custom picture size (sizes ffmpeg does not
// know as source formats); the macroblock data after bit 50 stays as it is.
std::vector<uint8_t> WithCustomFormatHeader(const std::vector<uint8_t>& pic, int32_t w, int32_t h) {
  Bits out;
  out.Put(0x20, 22);              // PSC
  out.Put(Field(pic, 22, 8), 8);  // TR
  out.Put(0b10000111, 8);         // PTYPE: marker, 0, no split/document/freeze, extended
  out.Put(0b001, 3);              // UFEP: the optional part follows
  out.Put(0b110, 3);              // custom source format
  out.Put(0, 11);                 // no optional modes
  out.Put(0b1000, 4);
  const uint32_t inter = (Field(pic, 30, 13) & 0x10) ? 1 : 0;
  out.Put(inter, 3);  // picture type: 0 I, 1 P
  out.Put(0, 3);      // no RPR, RRU, rounding type 0
  out.Put(0b001, 3);
  out.Put(0, 1);       // CPM
  out.Put(0b0001, 4);  // square pixels
  out.Put(static_cast<uint32_t>(w / 4 - 1), 9);
  out.Put(1, 1);
  out.Put(static_cast<uint32_t>(h / 4), 9);
  out.Put(Field(pic, 43, 5), 5);  // PQUANT
  out.Put(0, 1);                  // PEI
  for (size_t i = 50; i < pic.size() * 8; ++i) out.Put(BitAt(pic, i), 1);
  return out.bytes;
}

struct OurStream {
  int32_t w, h, coded, q;
};
// Every size at both quantisers, one test each so they run side by side.
constexpr OurStream kOurStreams[] = {{128, 96, 96, 2},   {128, 96, 96, 31},   {176, 144, 144, 2}, {176, 144, 144, 31},
                                     {352, 288, 288, 2}, {352, 288, 288, 31}, {320, 240, 240, 2}, {320, 240, 240, 31},
                                     {640, 480, 480, 2}, {640, 480, 480, 31}, {160, 120, 128, 2}, {160, 120, 128, 31}};

class FfmpegDecodesOurStreams : public testing::TestWithParam<OurStream> {};

// Our pictures, decoded by ffmpeg (strict): the I pictures agree with our reconstruction.
TEST_P(FfmpegDecodesOurStreams, IntraPicturesAgree) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  const OurStream size = GetParam();
  const int32_t q = size.q;
  TempDir dir;
  SCOPED_TRACE(testing::Message() << size.w << "x" << size.h << " q " << q);
  Encoder enc(Header(size.w, size.h, CompressionOf(Layout::kI420)));
  ASSERT_TRUE(enc.ok());
  const bool custom = size.w == 320 || size.w == 640 || size.w == 160;
  std::vector<uint8_t> stream, recon;
  const int32_t flags[] = {1, 0, 0, 1, 0};
  std::vector<bool> isIntra;
  for (int i = 0; i < 5; ++i) {
    auto bits = enc.Compress(flags[i], q, InLayout(MakePlanes(size.w, size.h, i), Layout::kI420));
    ASSERT_FALSE(bits.empty());
    if (custom) bits = WithCustomFormatHeader(bits, size.w, size.coded);
    stream.insert(stream.end(), bits.begin(), bits.end());
    const uint8_t* r = H263EncoderReconstruction(enc.state());
    recon.insert(recon.end(), r, r + enc.FrameBytes());
    isIntra.push_back(flags[i] != 0);
  }
  WriteFile(dir.path / "in.h263", stream);
  const std::string cmd = "ffmpeg -v error -nostdin -y -xerror -err_detect explode -f h263 -i '" +
                          (dir.path / "in.h263").string() + "' -vsync passthrough -f rawvideo -pix_fmt yuv420p '" +
                          (dir.path / "out.yuv").string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  const auto yuv = ReadFile(dir.path / "out.yuv");
  const size_t W = static_cast<size_t>(size.w), H = static_cast<size_t>(size.coded), frame = W * H * 3 / 2;
  ASSERT_EQ(yuv.size(), frame * 5);
  for (int i = 0; i < 5; ++i) {
    if (!isIntra[i]) continue;
    const uint8_t* ours = &recon[i * frame];
    const uint8_t* theirs = &yuv[i * frame];
    EXPECT_GE(Psnr(ours, theirs, W * H), 40.0) << "Y of picture " << i;
    // Block 5 carries Cr: ffmpeg's U plane is our Cr plane, its V our Cb.
    EXPECT_GE(Psnr(ours + W * H * 5 / 4, theirs + W * H, W * H / 4), 40.0) << "Cr of picture " << i;
    EXPECT_GE(Psnr(ours + W * H, theirs + W * H * 5 / 4, W * H / 4), 40.0) << "Cb of picture " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(H263Peer, FfmpegDecodesOurStreams, testing::ValuesIn(kOurStreams),
                         [](const testing::TestParamInfo<OurStream>& info) {
                           return std::to_string(info.param.w) + "x" + std::to_string(info.param.h) + "q" +
                                  std::to_string(info.param.q);
                         });

// Pictures of a raw H.263 stream: each begins at a byte-aligned picture start code.
std::vector<std::vector<uint8_t>> SplitPictures(const std::vector<uint8_t>& s) {
  std::vector<size_t> starts;
  for (size_t i = 0; i + 2 < s.size(); ++i)
    if (s[i] == 0 && s[i + 1] == 0 && (s[i + 2] & 0xFC) == 0x80) starts.push_back(i);
  std::vector<std::vector<uint8_t>> pics;
  for (size_t k = 0; k < starts.size(); ++k)
    pics.emplace_back(s.begin() + static_cast<std::ptrdiff_t>(starts[k]),
                      k + 1 < starts.size() ? s.begin() + static_cast<std::ptrdiff_t>(starts[k + 1]) : s.end());
  return pics;
}

struct PeerStream {
  int w, h, q;
  bool gobs;
  int kbps = 0;  // rate control with adaptive quantisation (DQUANT in the stream) in place of q
};
// Every quantiser with and without GOB headers at 176x144; one of each kind at the other sizes; adaptive
// quantisation at two rates. One test each, so they run side by side.
constexpr PeerStream kPeerStreams[] = {{176, 144, 2, false},     {176, 144, 2, true},    {176, 144, 5, false},
                                       {176, 144, 5, true},      {176, 144, 12, false},  {176, 144, 12, true},
                                       {176, 144, 31, false},    {176, 144, 31, true},   {352, 288, 5, true},
                                       {352, 288, 12, false},    {128, 96, 5, true},     {128, 96, 12, false},
                                       {176, 144, 0, false, 20}, {176, 144, 0, true, 40}};

class WeDecodeFfmpegStreams : public testing::TestWithParam<PeerStream> {};

// ffmpeg's pictures, decoded by us: within the peer tolerance of ffmpeg's own decode.
TEST_P(WeDecodeFfmpegStreams, WithinThePeerTolerance) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  TempDir dir;
  const int kPictures = 6;
  const auto [w, h, q, gobs, kbps] = GetParam();
  std::vector<uint8_t> raw;
  for (int i = 0; i < kPictures; ++i) {
    const auto p = InLayout(MakePlanes(w, h, i), Layout::kI420);
    raw.insert(raw.end(), p.begin(), p.end());
  }
  WriteFile(dir.path / "src.yuv", raw);
  SCOPED_TRACE(testing::Message() << w << "x" << h << " q " << q << " kbps " << kbps
                                  << (gobs ? " with GOB headers" : ""));
  const std::string quant =
      kbps ? " -b:v " + std::to_string(kbps) + "k -lumi_mask 0.3 -p_mask 0.3 -scplx_mask 0.5 -dark_mask 0.5"
           : " -q:v " + std::to_string(q);
  const std::string enc = "ffmpeg -v error -nostdin -y -f rawvideo -pix_fmt yuv420p -s " + std::to_string(w) + "x" +
                          std::to_string(h) + " -i '" + (dir.path / "src.yuv").string() + "' -c:v h263" + quant +
                          (gobs ? " -ps 300" : "") + " -g 4 -f h263 '" + (dir.path / "peer.h263").string() + "'";
  ASSERT_EQ(std::system(enc.c_str()), 0) << enc;
  const std::string dec = "ffmpeg -v error -nostdin -y -f h263 -i '" + (dir.path / "peer.h263").string() +
                          "' -vsync passthrough -f rawvideo -pix_fmt yuv420p '" + (dir.path / "peer.yuv").string() +
                          "'";
  ASSERT_EQ(std::system(dec.c_str()), 0) << dec;
  const auto pics = SplitPictures(ReadFile(dir.path / "peer.h263"));
  const auto theirs = ReadFile(dir.path / "peer.yuv");
  const size_t W = static_cast<size_t>(w), H = static_cast<size_t>(h), frame = W * H * 3 / 2;
  ASSERT_EQ(pics.size(), static_cast<size_t>(kPictures));
  ASSERT_EQ(theirs.size(), frame * kPictures);
  Decoder ours;
  std::vector<uint8_t> rgb(W * H * 3);
  for (int i = 0; i < kPictures; ++i) {
    ASSERT_EQ(H263DecDecodeToRgb(ours.state, pics[i].data(), pics[i].size(), rgb.data(), rgb.size()), kH263DecOk)
        << "picture " << i;
    const uint8_t* f = H263DecReferenceFrame(ours.state, nullptr, nullptr);
    const uint8_t* t = &theirs[i * frame];
    EXPECT_GE(Psnr(f, t, W * H), 40.0) << "Y of picture " << i;
    EXPECT_GE(Psnr(f + W * H * 5 / 4, t + W * H, W * H / 4), 40.0) << "chroma of picture " << i;
    EXPECT_GE(Psnr(f + W * H, t + W * H * 5 / 4, W * H / 4), 40.0) << "chroma of picture " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(H263Peer, WeDecodeFfmpegStreams, testing::ValuesIn(kPeerStreams),
                         [](const testing::TestParamInfo<PeerStream>& info) {
                           const PeerStream& p = info.param;
                           return std::to_string(p.w) + "x" + std::to_string(p.h) +
                                  (p.kbps ? "AdaptiveQuant" + std::to_string(p.kbps) + "k"
                                          : "q" + std::to_string(p.q)) +
                                  (p.gobs ? "Gobs" : "");
                         });

}  // namespace
}  // namespace norvex::h263::test
