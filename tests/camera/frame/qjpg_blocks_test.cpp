/*
 * Tests the entropy-decoding block decoders, one for each frame mode and quality member, directly
 * on payloads made by the qjpgtest encoder or packed by hand with Bits. BlockRun sets up a bare
 * QJPGDecoder: it fills buffers A and B with canaries, sets the size, quant set and chroma flag,
 * primes the bit reader on an exact-size copy of the payload, then runs whichever decoder
 * SelectBlockDecoder picks. The output in A is split back into planes with the mode's layout and
 * compared with libjpeg's raw decode of the same payload wrapped as JFIF, with the source, or with
 * InverseDct8x8. Canary checks past each layout, and past the mode 6 thumbnail in B, catch writes
 * the decoder should not make.
 */
#include "codec/camera/frame/qjpg_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "codec/camera/frame/qjpg_entropy.h"
#include "codec/core/jpeg_tables.h"
#include "tests/camera/frame/bit_packer.h"
#include "tests/support/qjpg_writer.h"

namespace norvex {
namespace {

using qjpgtest::Fault;
using qjpgtest::FramePlanes;
using qjpgtest::PayloadOptions;

// Both buffers start filled with this value, so any byte that still holds it was never written by
// the decoder.
constexpr uint8_t kCanary = 0xA5;

// Runs one block decoder on a payload held at exactly its size; bufferA and bufferB start as canaries.
struct BlockRun {
  // Each buffer is 3 bytes per pixel, enough for any mode's layout.
  std::vector<uint8_t> a, b;
  qjpgtest::ExactBuffer payload;
  // Value-initialised, so every field BlockRun does not set starts at zero.
  QJPGDecoder d{};
  int result = -1;
  BlockRun(int mode, int width, int height, const std::vector<uint8_t>& bytes, uint32_t quantSet, bool highQuality,
           bool chromaTables = false)
      : a(3 * width * height, kCanary), b(3 * width * height, kCanary), payload(qjpgtest::ExactCopy(bytes)) {
    d.bufferA = a.data();
    d.bufferB = b.data();
    d.decodeWidth = width;
    d.decodeHeight = height;
    d.quantSet = quantSet;
    d.chromaTables = chromaTables ? 0x20 : 0;
    // The buffers, size and tables must be set before the reader is primed and the decoder chosen;
    // the reader is told only bytes.size().
    PrimeBitReader(&d, payload.get(), bytes.size());
    result = SelectBlockDecoder(mode, highQuality)(&d);
  }
  // Splits buffer A by the mode's layout at the decoded size; buffer B is checked directly by the
  // tests.
  FramePlanes Planes(int mode) const { return qjpgtest::SplitLayout(mode, a.data(), d.decodeWidth, d.decodeHeight); }
};

struct Diff {
  int max = 0;
  double mean = 0;
};
// Computes the largest and mean absolute sample difference over x's planes; y must have at least
// as many planes and samples, and the mean is 0 when there are none.
Diff Compare(const FramePlanes& x, const FramePlanes& y) {
  Diff r;
  long sum = 0, n = 0;
  for (int c = 0; c < x.count; ++c) {
    for (size_t i = 0; i < x.plane[c].size(); ++i) {
      const int d = std::abs(x.plane[c][i] - y.plane[c][i]);
      r.max = std::max(r.max, d);
      sum += d;
      ++n;
    }
  }
  r.mean = n ? static_cast<double>(sum) / n : 0;
  return r;
}

FramePlanes TestPlanes(int mode, int width, int height) {
  const std::vector<uint8_t> rgb = qjpgtest::SmoothRgb(width, height);
  // Modes 4 and up take planes straight from the RGB picture.
  if (mode >= 4) return qjpgtest::PlanesFromRgb(mode, rgb.data(), width, height);
  std::vector<uint8_t> cells;
  for (int y = 0; y < height; y += 2)
    for (int x = 0; x < width; x += 2) {
      const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      // Modes 0 to 3 are built from one 4-byte cell per 2 x 2 pixels: the top-left pixel's three
      // bytes and the mean of its first two.
      cells.insert(cells.end(), {p[0], p[1], p[2], static_cast<uint8_t>((p[1] + p[0]) / 2)});
    }
  return qjpgtest::PlanesFromCells(mode, cells.data(), width, height);
}

// Every mode and member against libjpeg's raw planes of the same payload wrapped as JFIF. Another
// inverse DCT, and the doubles against libjpeg's byte factors, differ by a level or two.
TEST(BlockDecoders, MatchLibjpegInEveryMode) {
  const int W = 64, H = 48;
  for (int mode = 0; mode <= 7; ++mode) {
    for (const bool highQuality : {false, true}) {
      for (const uint32_t set : {0u, 3u, 5u}) {
        for (const bool chroma : {false, true}) {
          // Chroma tables are only tried in modes 5 and up.
          if (chroma && mode < 5) continue;
          SCOPED_TRACE(::testing::Message()
                       << "mode " << mode << " hq " << highQuality << " set " << set << " chroma " << chroma);
          // The same rule as in the dequantisation test below: high quality, and modes 4, 5 and 7
          // at either quality, use the float factors; all others use byte tables, and the payload
          // is quantised to match.
          const bool floatMember = highQuality || mode == 4 || mode == 5 || mode == 7;
          PayloadOptions o;
          o.quantSet = static_cast<int>(set);
          o.byteTables = !floatMember;
          o.chromaTables = chroma;
          const FramePlanes planes = TestPlanes(mode, W, H);
          const std::vector<uint8_t> payload = qjpgtest::EncodePayload(planes, o);
          const BlockRun run(mode, W, H, payload, set, highQuality, chroma);
          ASSERT_EQ(run.result, kQJPGOk);
          const qjpgtest::RawDecode peer = qjpgtest::DecodeJfifRaw(
              qjpgtest::WrapAsJfif(payload, mode, W, H, static_cast<int>(set), chroma), mode, W, H);
          ASSERT_TRUE(peer.ok) << peer.message;
          EXPECT_EQ(peer.warnings, 0) << peer.message;
          const Diff d = Compare(run.Planes(mode), peer.planes);
          // At most two levels apart, and less than half a level on average.
          EXPECT_LE(d.max, 2);
          EXPECT_LT(d.mean, 0.5);
          // The decoded picture is close to the source as well.
          EXPECT_LT(Compare(run.Planes(mode), planes).mean, 3.0);
        }
      }
    }
  }
}

TEST(BlockDecoders, FlatBlocksWithSet1AreExact) {
  const uint8_t fill[4] = {100, 200, 60, 17};
  for (int mode = 0; mode <= 7; ++mode) {
    for (const bool highQuality : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "mode " << mode << " hq " << highQuality);
      const FramePlanes planes = qjpgtest::MakePlanes(mode, 32, 16, fill);
      PayloadOptions o;
      o.quantSet = 1;
      const BlockRun run(mode, 32, 16, qjpgtest::EncodePayload(planes, o), 1, highQuality);
      ASSERT_EQ(run.result, kQJPGOk);
      EXPECT_EQ(run.Planes(mode).plane[0], planes.plane[0]);
      EXPECT_EQ(Compare(run.Planes(mode), planes).max, 0);
      // A flat payload ends on a byte boundary once decoding is complete.
      EXPECT_EQ(run.d.bitCount % 8, 0);  // byte-aligned for the end check
    }
  }
}

TEST(BlockDecoders, DcOnlyFillValues) {
  const struct {
    int32_t dc, q0;
    uint8_t value;
  } cases[] = {{0, 8, 128},  {1, 8, 129},   {-1, 8, 127}, {1, 4, 129},      {-1, 4, 127},
               {-3, 4, 126}, {256, 8, 255}, {-256, 8, 0}, {2047, 128, 255}, {-2047, 128, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(DcOnlyValueInt(c.dc, c.q0), c.value) << c.dc << " x " << c.q0;
    EXPECT_EQ(DcOnlyValueFloat(c.dc, c.q0), c.value) << c.dc << " x " << c.q0;
  }
  // x = 11 x 5.818181818 = 63.99999: floor((x + 4) / 8) = 8.
  EXPECT_EQ(DcOnlyValueFloat(11, 5.818181818), 136);
  EXPECT_EQ(DcOnlyValueFloat(-11, 5.818181818), 120);
}

TEST(BlockDecoders, DcOnlyShortcutAgreesWithTheInverseDct) {
  const uint8_t fill[4] = {37, 150, 211, 90};
  for (const int mode : {0, 5, 6}) {
    for (const uint32_t set : {0u, 3u, 5u}) {
      SCOPED_TRACE(::testing::Message() << "mode " << mode << " set " << set);
      const FramePlanes planes = qjpgtest::MakePlanes(mode, 32, 16, fill);
      PayloadOptions o;
      o.quantSet = static_cast<int>(set);
      const BlockRun shortcut(mode, 32, 16, qjpgtest::EncodePayload(planes, o), set, true);
      // DcOnlyAsZrl codes each block with AC symbols as well, so the full inverse DCT runs on what
      // the first payload gives to the DC-only shortcut.
      o.fault = Fault::DcOnlyAsZrl;
      const BlockRun idct(mode, 32, 16, qjpgtest::EncodePayload(planes, o), set, true);
      ASSERT_EQ(shortcut.result, kQJPGOk);
      ASSERT_EQ(idct.result, kQJPGOk);
      // The two paths may round one level apart.
      EXPECT_LE(Compare(shortcut.Planes(mode), idct.Planes(mode)).max, 1);
    }
  }
}

TEST(BlockDecoders, EndsOfData) {
  const int W = 64, H = 32;
  for (const int mode : {0, 6, 7}) {
    SCOPED_TRACE(::testing::Message() << "mode " << mode);
    const FramePlanes planes = TestPlanes(mode, W, H);
    PayloadOptions o;
    o.quantSet = 3;
    const std::vector<uint8_t> full = qjpgtest::EncodePayload(planes, o);
    // The byte offset where the last MCU starts, used to place a cut before or inside it.
    const size_t last = qjpgtest::LastMcuStart(planes, o);
    const BlockRun reference(mode, W, H, full, 3, true);
    ASSERT_EQ(reference.result, kQJPGOk);

    const struct {
      Fault fault;
      size_t at;
      long block;
      int result;
    } cases[] = {
        {Fault::Truncate, last - 4, -1, kQJPGOutOfData},  // before the last MCU
        {Fault::Truncate, last + 4, -1, kQJPGOk},         // inside the last MCU: tolerated
        {Fault::RemoveEnd, 0, -1, kQJPGOk},
        {Fault::InsertEnd, full.size() / 2, -1, kQJPGOutOfData},
        {Fault::InvalidDcCode, 0, 5, kQJPGBadDcCode},
        {Fault::RunPast63, 0, 5, kQJPGBadAcCode},
        {Fault::ZrlAt49, 0, 0, kQJPGOk},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << "fault " << static_cast<int>(c.fault));
      PayloadOptions f = o;
      f.fault = c.fault;
      f.faultByte = c.at;
      f.faultBlock = c.block;
      const BlockRun run(mode, W, H, qjpgtest::EncodePayload(planes, f), 3, true);
      EXPECT_EQ(run.result, c.result);
      if (c.fault == Fault::InsertEnd) {
        EXPECT_EQ(run.d.markerSeen, 1u);
      }
    }
  }
}

// One AC coefficient of 11 at natural index 1 with set 2: the float members multiply by 5.818181818
// and truncate (63), the integer members by the byte 6 (66).
TEST(BlockDecoders, DequantisationByMember) {
  const struct {
    int mode;
    bool highQuality;
    int32_t coefficient;
  } cases[] = {{7, true, 63},  {4, false, 63}, {5, false, 63}, {0, true, 63},
               {0, false, 66}, {6, true, 63},  {6, false, 66}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " hq " << c.highQuality);
    // Sizes of one MCU: 16 x 16 for modes 0 to 3 and 5, 16 x 8 for mode 6, 8 x 8 for modes 4 and
    // 7.
    const int W = c.mode == 5 || c.mode <= 3 ? 16 : c.mode == 6 ? 16 : 8, H = c.mode == 5 || c.mode <= 3 ? 16 : 8;
    // Blocks per MCU: 4 for modes 0 to 3 and 6, 6 for mode 5, 3 for modes 4 and 7.
    const int blocks = c.mode <= 3 ? 4 : c.mode == 5 ? 6 : c.mode == 6 ? 4 : 3;
    Bits b;
    // The first block has DC size 0 and AC symbol 0x04 (run 0, size 4) with value 11, then end of
    // block; every other block in the MCU is empty.
    b.Dc(kStdDcLuma, 0, 0).Code(kStdAcLuma, 0x04).Put(11, 4).Code(kStdAcLuma, 0x00);
    for (int i = 1; i < blocks; ++i) b.Dc(kStdDcLuma, 0, 0).Code(kStdAcLuma, 0x00);
    const BlockRun run(c.mode, W, H, b.Done(), 2, c.highQuality);
    ASSERT_EQ(run.result, kQJPGOk);
    int32_t in[64] = {}, out[64];
    in[1] = c.coefficient;
    // The expected first block is the clamped inverse DCT of that single dequantised coefficient.
    InverseDct8x8(in, out);
    const FramePlanes planes = run.Planes(c.mode);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) ASSERT_EQ(planes.at(0, x, y), std::clamp(out[8 * y + x], 0, 255)) << x << "," << y;
  }
}

// Corrupt payloads (random bytes, and valid frames with random bytes flipped) end in one of the
// expected results and never write outside the mode's layout.
TEST(BlockDecoders, CorruptPayloadsStayInTheirLayout) {
  // A fixed seed keeps the 200 trials per mode reproducible.
  std::mt19937 rng(2024);
  const int W = 32, H = 16;
  for (int mode = 0; mode <= 7; ++mode) {
    const std::vector<uint8_t> valid = qjpgtest::EncodePayload(TestPlanes(mode, W, H), PayloadOptions{});
    for (int trial = 0; trial < 200; ++trial) {
      std::vector<uint8_t> bytes = valid;
      if (trial % 2) {
        bytes.resize(rng() % 600);
        // Odd trials use up to 599 random bytes, with one in four set to 0xFF; even trials
        // overwrite four bytes of a valid payload.
        for (uint8_t& v : bytes) v = static_cast<uint8_t>(rng() % 4 ? rng() : 0xFF);
      } else {
        for (int i = 0; i < 4; ++i) bytes[rng() % bytes.size()] = static_cast<uint8_t>(rng());
      }
      const uint32_t set = rng() % 8;
      // The quant set covers 0 to 7, and the quality member and chroma flag vary with the trial
      // number.
      const BlockRun run(mode, W, H, bytes, set, trial % 4 < 2, trial % 3 == 0);
      ASSERT_TRUE(run.result == kQJPGOk || run.result == kQJPGBadDcCode || run.result == kQJPGBadAcCode ||
                  run.result == kQJPGOutOfData)
          << "mode " << mode << " result " << run.result;
      const size_t used = qjpgtest::LayoutSize(mode, W, H);
      for (size_t i = used; i < run.a.size(); ++i) ASSERT_EQ(run.a[i], kCanary) << "mode " << mode << " byte " << i;
      // Only mode 6 writes buffer B, 4 bytes per 16 x 8 MCU: 4 x 2 x 2 = 16 bytes at 32 x 16.
      const size_t thumbnail = mode == 6 ? 4 * (W / 16) * (H / 8) : 0;
      for (size_t i = thumbnail; i < run.b.size(); ++i) ASSERT_EQ(run.b[i], kCanary) << "mode " << mode;
    }
  }
}

TEST(BlockDecoders, EmptyPayloadReadsNothing) {
  // One MCU: running out in it is tolerated, and nothing is fetched from the empty frame.
  QJPGDecoder d{};
  std::vector<uint8_t> a(3 * 64, kCanary);
  d.bufferA = a.data();
  d.decodeWidth = d.decodeHeight = 8;
  PrimeBitReader(&d, nullptr, 0);
  EXPECT_EQ(Decode444Planar(&d), kQJPGOk);
  // Running out inside the only MCU is tolerated and leaves the reader past its end.
  EXPECT_TRUE(ReaderPastEnd(&d));
}

TEST(BlockDecoders, ThumbnailOfMode6) {
  const uint8_t fill[4] = {90, 160, 30, 0};
  for (const bool highQuality : {false, true}) {
    const FramePlanes planes = qjpgtest::MakePlanes(6, 320, 240, fill);
    PayloadOptions o;
    o.quantSet = 1;
    o.byteTables = !highQuality;
    const BlockRun run(6, 320, 240, qjpgtest::EncodePayload(planes, o), 1, highQuality);
    ASSERT_EQ(run.result, kQJPGOk);
    // 320 x 240 in 16 x 8 MCUs is 20 x 30 = 600, and 4 bytes each makes a 2,400-byte thumbnail.
    EXPECT_EQ(run.d.mcusPerRow * run.d.mcuRows, 600u);
    ASSERT_EQ(run.d.thumbnailSize, 2400u);
    for (size_t i = 0; i < 2400; i += 4) {
      // Each entry holds the fill's first byte twice, then its second and third bytes.
      ASSERT_EQ(run.b[i], 90);
      ASSERT_EQ(run.b[i + 1], 90);
      ASSERT_EQ(run.b[i + 2], 160);
      ASSERT_EQ(run.b[i + 3], 30);
    }
    EXPECT_EQ(run.b[2400], kCanary);
  }
}

TEST(BlockDecoders, PlaneOffsets) {
  {  // mode 5, 176 x 144: Y at 0, Cb at 25,344, Cr at 31,680, nothing after the Cr plane
    const uint8_t fill[4] = {10, 20, 30, 0};
    PayloadOptions o;
    const BlockRun run(5, 176, 144, qjpgtest::EncodePayload(qjpgtest::MakePlanes(5, 176, 144, fill), o), 1, true);
    ASSERT_EQ(run.result, kQJPGOk);
    // 176 x 144 = 25,344 Y samples, and each chroma plane is a quarter of that, 88 x 72 = 6,336,
    // which puts Cr at 31,680 and the end at 38,016.
    EXPECT_EQ(run.a[25343], 10);
    EXPECT_EQ(run.a[25344], 20);
    EXPECT_EQ(run.a[31679], 20);
    EXPECT_EQ(run.a[31680], 30);
    EXPECT_EQ(run.a[38015], 30);
    EXPECT_EQ(run.a[38016], kCanary);
  }
  {  // mode 4, 320 x 240: rows of 960 bytes, MCU row 1 at byte 7,680
    FramePlanes planes = qjpgtest::MakePlanes(4, 320, 240);
    for (int y = 8; y < 240; ++y)
      for (int x = 0; x < 320; ++x) planes.at(0, x, y) = 200;
    PayloadOptions o;
    const BlockRun run(4, 320, 240, qjpgtest::EncodePayload(planes, o), 1, true);
    ASSERT_EQ(run.result, kQJPGOk);
    // Plane 0 sits at every third byte of 960-byte rows, so byte 7,680 starts row 8 with the first
    // 200 while its neighbours stay 128.
    EXPECT_EQ(run.a[7680 - 3], 128);
    EXPECT_EQ(run.a[7680], 200);
    EXPECT_EQ(run.a[7680 + 1], 128);
    EXPECT_EQ(run.a[3 * 320 * 240 - 3], 200);
  }
}

TEST(BlockDecoders, SamplesBeyondWholeMcusAreLeftAlone) {
  // 40 x 20 in mode 6: two MCUs across, two rows; columns 32-39 and rows 16-19 are not coded.
  const FramePlanes planes = qjpgtest::MakePlanes(6, 40, 20);
  PayloadOptions o;
  const BlockRun run(6, 40, 20, qjpgtest::EncodePayload(planes, o), 1, false);
  ASSERT_EQ(run.result, kQJPGOk);
  // Rows are 80 bytes, 2 per pixel; pixel 31 is the last coded one, so byte 64 (pixel 32) keeps
  // its canary, and likewise for row 16.
  EXPECT_EQ(run.a[2 * 31], 128);
  EXPECT_EQ(run.a[2 * 32], kCanary);
  EXPECT_EQ(run.a[15 * 80 + 63], 128);
  EXPECT_EQ(run.a[16 * 80], kCanary);
}

}  // namespace
}  // namespace norvex
