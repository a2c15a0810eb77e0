// Limits: the output capacity, allocation failures, refused and damaged pictures.
#include <gtest/gtest.h>

#include "platform/memory/memory.h"
#include "tests/h263/h263_pictures.h"

namespace norvex::h263::test {
namespace {

// I420 is used by most cases; the YV12 case builds its own code.
constexpr DWORD kI420 = MakeFourCC('I', '4', '2', '0');

// This reads 13 bits, most significant first, from bit 30 onward: in H.263 that is PTYPE, after
// the 22-bit start code and the 8-bit TR. In that value, 0x10 is the coding-type bit (0 intra, 1
// inter).
uint32_t PtypeOf(const std::vector<uint8_t>& b) {
  uint32_t v = 0;
  for (int i = 30; i < 43; ++i) v = (v << 1) | ((b[i / 8] >> (7 - i % 8)) & 1);
  return v;
}

TEST(H263Bounds, PictureThatDoesNotFitLeavesTheCanaryAndForcesIntra) {
  Encoder enc(Header(640, 480, kI420, 12));
  ASSERT_TRUE(enc.ok());
  std::vector<uint8_t> noise(640 * 480 * 3 / 2);
  // Hashed bytes give a picture with no structure to exploit, so its coding cannot fit the
  // capacity the test treats as the limit.
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(Hash(static_cast<uint32_t>(i)));
  std::vector<uint8_t> out(65536 + 256, 0xA5);
  // A return of 0 means nothing was produced. The 256 bytes past 65536 must keep 0xA5.
  EXPECT_EQ(H263Compress(enc.handle, 1, 1, out.data(), noise.data()), 0);
  EXPECT_TRUE(std::all_of(out.begin() + 65536, out.end(), [](uint8_t v) { return v == 0xA5; }));
  // Asked for P, the next picture comes as I, and a decoder that never saw the lost one follows it.
  const auto pic = InLayout(MakePlanes(640, 480, 1), Layout::kI420);
  const int32_t n = H263Compress(enc.handle, 0, 8, out.data(), pic.data());
  ASSERT_GT(n, 1);
  const std::vector<uint8_t> bits(out.begin(), out.begin() + n);
  EXPECT_EQ(PtypeOf(bits) & 0x10, 0u);
  Decoder dec;
  std::vector<uint8_t> rgb(640 * 480 * 3);
  ASSERT_EQ(H263DecDecodeToRgb(dec.state, bits.data(), bits.size(), rgb.data(), rgb.size()), kH263DecOk);
  // The decoder's reference and the encoder's reconstruction agree byte for byte, so the lost
  // picture left no drift.
  EXPECT_EQ(0, std::memcmp(H263DecReferenceFrame(dec.state, nullptr, nullptr), H263EncoderReconstruction(enc.state()),
                           enc.FrameBytes()));
  // After a picture that fits, P pictures are P again.
  const auto p = enc.Compress(0, 8, InLayout(MakePlanes(640, 480, 2), Layout::kI420));
  ASSERT_FALSE(p.empty());
  EXPECT_EQ(PtypeOf(p) & 0x10, 0x10u);
}

TEST(H263Bounds, FailedAllocationsLeaveNothingAndReturnMinusTwo) {
  // The state and four frames: failing any one of the five gives -2 (the leak check sees the rest).
  for (int k = 1; k <= 5; ++k) {
    // Allocation k of the open is made to fail, for k = 1..5 in turn.
    platform::GlobalAllocFailAt(k);
    const BITMAPINFOHEADER b = Header(176, 144, kI420, 12);
    EXPECT_EQ(H263Open(&b), -2) << k;
  }
  // 0 turns the failure off again before the final open, which must succeed.
  platform::GlobalAllocFailAt(0);
  Encoder enc(Header(176, 144, kI420, 12));
  EXPECT_TRUE(enc.ok());
}

TEST(H263Bounds, Yv12IsAcceptedButNeverCoded) {
  Encoder enc(Header(176, 144, MakeFourCC('Y', 'V', '1', '2'), 12));
  ASSERT_TRUE(enc.ok());
  std::vector<uint8_t> out(65536, 0x5A), pic(176 * 144 * 3 / 2, 9);
  // The return is 0 and not one output byte changes from 0x5A.
  EXPECT_EQ(H263Compress(enc.handle, 1, 8, out.data(), pic.data()), 0);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t v) { return v == 0x5A; }));
}

// A valid I picture and P picture of 176x144 to damage.
struct Stream {
  std::vector<uint8_t> i, p;
  std::vector<uint8_t> reference;  // the decoded I picture
};
Stream MakeStream() {
  Encoder enc(Header(176, 144, kI420, 12));
  Stream s;
  s.i = enc.Compress(1, 6, InLayout(MakePlanes(176, 144, 0), Layout::kI420));
  s.reference.assign(H263EncoderReconstruction(enc.state()), H263EncoderReconstruction(enc.state()) + enc.FrameBytes());
  s.p = enc.Compress(0, 6, InLayout(MakePlanes(176, 144, 1), Layout::kI420));
  return s;
}

// This writes the low count bits of v at bit offset at, most significant first, with bit 0 being
// the top bit of byte 0, as PtypeOf reads. For example, at = 35 starts at mask 0x80 >> 3 = 0x10 in
// byte 4.
void SetBits(std::vector<uint8_t>& b, size_t at, int count, uint32_t v) {
  for (int i = 0; i < count; ++i) {
    const size_t bit = at + i;
    const uint8_t m = static_cast<uint8_t>(0x80 >> (bit % 8));
    if ((v >> (count - 1 - i)) & 1) {
      b[bit / 8] |= m;
    } else {
      b[bit / 8] &= static_cast<uint8_t>(~m);
    }
  }
}

TEST(H263Bounds, RefusedPicturesLeaveOutputAndReferenceUntouched) {
  const Stream s = MakeStream();
  ASSERT_FALSE(s.i.empty());
  ASSERT_FALSE(s.p.empty());
  struct Case {
    const char* name;
    size_t at;
    int count;
    uint32_t value;
    int32_t status;
  };
  // The offsets fall inside PTYPE from bit 30: source format at PTYPE bits 6-8, arithmetic coding
  // at bit 11, advanced prediction at bit 12, and PB-frames at bit 13. Bit 43 starts the 5-bit
  // PQUANT. The last case overwrites the first byte of the start code.
  const Case cases[] = {
      {"format 0", 30 + 5, 3, 0, kH263DecUnsupported},
      {"format 7", 30 + 5, 3, 7, kH263DecUnsupported},
      {"PB-frames", 30 + 12, 1, 1, kH263DecUnsupported},
      {"arithmetic coding", 30 + 10, 1, 1, kH263DecUnsupported},
      {"advanced prediction", 30 + 11, 1, 1, kH263DecUnsupported},
      {"PQUANT 0", 43, 5, 0, kH263DecCorrupt},
      {"no start code", 0, 8, 0xFF, kH263DecNoPicture},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Decoder dec;
    std::vector<uint8_t> rgb(176 * 144 * 3, 0x33);
    ASSERT_EQ(H263DecDecodeToRgb(dec.state, s.i.data(), s.i.size(), rgb.data(), rgb.size()), kH263DecOk);
    auto bad = s.p;
    SetBits(bad, c.at, c.count, c.value);
    std::vector<uint8_t> out(176 * 144 * 3, 0x77);
    EXPECT_EQ(H263DecDecodeToRgb(dec.state, bad.data(), bad.size(), out.data(), out.size()), c.status);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t v) { return v == 0x77; }));
    EXPECT_EQ(0,
              std::memcmp(H263DecReferenceFrame(dec.state, nullptr, nullptr), s.reference.data(), s.reference.size()));
  }
  // An output buffer smaller than the picture is refused too.
  Decoder dec;
  std::vector<uint8_t> small(176 * 144 * 3 - 1, 0x77);
  // The buffer is one byte short of 176x144x3. The check happens before any byte is written.
  EXPECT_EQ(H263DecDecodeToRgb(dec.state, s.i.data(), s.i.size(), small.data(), small.size()), kH263DecOutputTooSmall);
  EXPECT_TRUE(std::all_of(small.begin(), small.end(), [](uint8_t v) { return v == 0x77; }));
}

TEST(H263Bounds, TruncatedPicturesEndWithoutTouchingTheOutput) {
  const Stream s = MakeStream();
  // Cuts at 0, 3 and 6 bytes fall within the first 48 bits of the header (start code, TR, PTYPE,
  // PQUANT). The other two cuts fall inside the macroblock data. Any status other than OK is
  // accepted.
  for (const size_t keep : {size_t{0}, size_t{3}, size_t{6}, s.p.size() / 3, s.p.size() - 1}) {
    SCOPED_TRACE(keep);
    Decoder dec;
    std::vector<uint8_t> rgb(176 * 144 * 3);
    ASSERT_EQ(H263DecDecodeToRgb(dec.state, s.i.data(), s.i.size(), rgb.data(), rgb.size()), kH263DecOk);
    std::vector<uint8_t> out(176 * 144 * 3, 0x77);
    const int32_t status = H263DecDecodeToRgb(dec.state, s.p.data(), keep, out.data(), out.size());
    EXPECT_NE(status, kH263DecOk);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t v) { return v == 0x77; }));
  }
  // Cut inside a picture: the macroblocks not reached keep the reference.
  Decoder dec;
  std::vector<uint8_t> rgb(176 * 144 * 3);
  ASSERT_EQ(H263DecDecodeToRgb(dec.state, s.i.data(), s.i.size(), rgb.data(), rgb.size()), kH263DecOk);
  // Half of the P picture gives Incomplete, and the decoder keeps what it decoded.
  EXPECT_EQ(H263DecDecodeToRgb(dec.state, s.p.data(), s.p.size() / 2, rgb.data(), rgb.size()), kH263DecIncomplete);
  const uint8_t* f = H263DecReferenceFrame(dec.state, nullptr, nullptr);
  EXPECT_EQ(0, std::memcmp(f + 176 * 128, s.reference.data() + 176 * 128, 176 * 16));  // last row kept
}

TEST(H263Bounds, PFramesOfAnotherSizeAndBeforeAnyIDecodeFromZero) {
  // A first picture coded as P decodes exactly as the encoder reconstructed it from zero frames.
  Encoder enc(Header(128, 96, kI420, 12));
  // The encoder has coded nothing yet, so this P picture predicts from zero frames.
  const auto p = enc.Compress(0, 8, InLayout(MakePlanes(128, 96, 0), Layout::kI420));
  ASSERT_FALSE(p.empty());
  Decoder dec;
  std::vector<uint8_t> rgb(128 * 96 * 3);
  ASSERT_EQ(H263DecDecodeToRgb(dec.state, p.data(), p.size(), rgb.data(), rgb.size()), kH263DecOk);
  EXPECT_EQ(0, std::memcmp(H263DecReferenceFrame(dec.state, nullptr, nullptr), H263EncoderReconstruction(enc.state()),
                           enc.FrameBytes()));
  EXPECT_EQ(H263DecHasPictureStart(dec.state, p.data(), p.size()), 1);
  // Shifting by one byte loses the start code's alignment, and 2 bytes are too few to hold the
  // 22-bit start code.
  EXPECT_EQ(H263DecHasPictureStart(dec.state, p.data() + 1, p.size() - 1), 0);
  EXPECT_EQ(H263DecHasPictureStart(dec.state, p.data(), 2), 0);
}

TEST(H263Bounds, OutputOf160x128DropsTheTopRows) {
  Encoder enc(Header(160, 120, kI420, 12));
  const auto i = enc.Compress(1, 4, InLayout(MakePlanes(160, 120, 0), Layout::kI420));
  Decoder dec;
  // 57600 = 160 x 120 x 3. The 64 extra bytes are a canary, and the decoder is told only 57600.
  std::vector<uint8_t> rgb(57600 + 64, 0xEE);
  ASSERT_EQ(H263DecDecodeToRgb(dec.state, i.data(), i.size(), rgb.data(), 57600), kH263DecOk);
  EXPECT_EQ(H263DecRgbBytes(6), 57600u);
  EXPECT_TRUE(std::all_of(rgb.begin() + 57600, rgb.end(), [](uint8_t v) { return v == 0xEE; }));
  // Output row j is picture row 127 - j; every pixel follows the BT.601 rule.
  const uint8_t* f = H263DecReferenceFrame(dec.state, nullptr, nullptr);
  const H263DecColorTables& t = H263DecColors;
  // The table sums are shifted right by 2 and clamped to 0..255.
  auto q = [](int32_t s) { return std::clamp(s >> 2, 0, 255); };
  for (int j = 0; j < 120; ++j)
    for (int x = 0; x < 160; ++x) {
      const int k = 127 - j;
      const int32_t y = f[k * 160 + x], u = f[160 * 128 + (k / 2) * 80 + x / 2],
                    v = f[160 * 128 * 5 / 4 + (k / 2) * 80 + x / 2];
      const uint8_t* o = &rgb[(j * 160 + x) * 3];
      // Byte 0 uses Y and U, byte 1 all three, and byte 2 Y and V, so each pixel is written blue,
      // green, red.
      ASSERT_EQ(o[0], q(t.Yterm[y] + t.BfromU[u])) << j << " " << x;
      ASSERT_EQ(o[1], q(t.Yterm[y] + t.GfromU[u] + t.GfromV[v])) << j << " " << x;
      ASSERT_EQ(o[2], q(t.Yterm[y] + t.RfromV[v])) << j << " " << x;
    }
}

}  // namespace
}  // namespace norvex::h263::test
