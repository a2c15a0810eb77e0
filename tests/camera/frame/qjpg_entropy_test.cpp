#include "codec/camera/frame/qjpg_entropy.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/camera/frame/bit_packer.h"
#include "tests/support/qjpg_writer.h"

namespace norvex {
namespace {

struct Reader {
  qjpgtest::ExactBuffer payload;
  QJPGDecoder d{};
  explicit Reader(const std::vector<uint8_t>& bytes, uint32_t mcuRows = 1) : payload(qjpgtest::ExactCopy(bytes)) {
    PrimeBitReader(&d, payload.get(), bytes.size());
    d.mcuRows = mcuRows;
  }
};

TEST(FrameHuffman, LongestCodeLengthsWrittenAtLoad) {
  EXPECT_EQ(HuffmanMaxCodeLength[0][0], 9);
  EXPECT_EQ(HuffmanMaxCodeLength[0][1], 11);
  EXPECT_EQ(HuffmanMaxCodeLength[1][0], 16);
  EXPECT_EQ(HuffmanMaxCodeLength[1][1], 16);
  EXPECT_EQ(FrameDcTable(0).bits, StdHuffmanBits8[kStdDcLuma]);
  EXPECT_EQ(FrameAcTable(1).huffval, StdHuffmanVal8[kStdAcChroma]);
}

TEST(BitReader, StuffingMarkerAndEndOfData) {
  // 12 | FF 00 -> FF | 34 | FF D9 is a marker: both bytes buffered, then zeros past the end.
  Reader r({0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD9});
  EXPECT_EQ(TakeBits(&r.d, 8), 0x12u);
  RefillBitBuffer(&r.d);
  EXPECT_EQ(r.d.readPosition, 3u);
  EXPECT_EQ(TakeBits(&r.d, 8), 0xFFu);
  RefillBitBuffer(&r.d);
  EXPECT_EQ(TakeBits(&r.d, 4), 0x3u);
  RefillBitBuffer(&r.d);
  EXPECT_EQ(r.d.markerSeen, 1u);
  EXPECT_EQ(r.d.bitCount, 20);
  EXPECT_EQ(r.d.readPosition, r.d.endPosition);
  EXPECT_FALSE(ReaderPastEnd(&r.d));
  EXPECT_EQ(TakeBits(&r.d, 20), 0x4FFD9u);
  RefillBitBuffer(&r.d);
  EXPECT_TRUE(ReaderPastEnd(&r.d));
  EXPECT_EQ(TakeBits(&r.d, 8), 0u);

  // FF D9 in the middle: what follows is never read.
  Reader mid({0x00, 0xFF, 0xD9, 0x55, 0x55});
  EXPECT_EQ(TakeBits(&mid.d, 8), 0u);
  RefillBitBuffer(&mid.d);
  EXPECT_EQ(mid.d.markerSeen, 1u);
  EXPECT_EQ(mid.d.readPosition, 5u);
  RefillBitBuffer(&mid.d);
  EXPECT_EQ(TakeBits(&mid.d, 24), 0xFFD900u);

  // An empty payload reads nothing, not even the first byte.
  QJPGDecoder empty{};
  PrimeBitReader(&empty, nullptr, 0);
  EXPECT_EQ(empty.bitBuffer, 0u);
  EXPECT_EQ(empty.bitCount, 8);
  RefillBitBuffer(&empty);
  EXPECT_TRUE(ReaderPastEnd(&empty));
}

TEST(DecodeDC, DifferencesAccumulateInThePredictor) {
  // Size 0; 1 (+1); 3 (-5 as 010); 9 (-300); 11 on table 1 (-2047 as 0); 11 (+2047).
  Bits b;
  b.Dc(kStdDcLuma, 0, 0).Dc(kStdDcLuma, 1, 1).Dc(kStdDcLuma, 3, 2).Dc(kStdDcLuma, 9, 511 - 300);
  b.Dc(kStdDcChroma, 11, 0).Dc(kStdDcLuma, 11, 2047);
  Reader r(b.Done(4));
  const struct {
    uint32_t table;
    int32_t predictor;
  } steps[] = {{0, 0}, {0, 1}, {0, -4}, {0, -304}, {1, -2351}, {0, -304}};
  for (const auto& s : steps) {
    ASSERT_EQ(DecodeDC(&r.d, FrameDcTable(s.table), s.table, 2), kQJPGOk);
    EXPECT_EQ(r.d.predictor[2], s.predictor);
    EXPECT_EQ(r.d.coefficients[0], s.predictor);
  }
}

TEST(DecodeDC, Category10AfterAnExactlyUsedBuffer) {
  // The 8-bit code of size 10 fills the primed byte; its 10 magnitude bits need two refills.
  Reader r(Bits().Dc(kStdDcLuma, 10, 513).Done());
  ASSERT_EQ(r.d.bitBuffer, 0xFEu);
  ASSERT_EQ(DecodeDC(&r.d, FrameDcTable(0), 0, 0), kQJPGOk);
  EXPECT_EQ(r.d.coefficients[0], 513);
  EXPECT_EQ(r.d.readPosition, 3u);
  EXPECT_EQ(r.d.bitCount, 6);
  Reader neg(Bits().Dc(kStdDcLuma, 10, 0).Done());
  ASSERT_EQ(DecodeDC(&neg.d, FrameDcTable(0), 0, 0), kQJPGOk);
  EXPECT_EQ(neg.d.coefficients[0], -1023);
}

TEST(DecodeDC, PastTheEndIsReported) {
  // Size 0 from the primed byte; the next DC refills from beyond the end, which is reported even
  // though the code it needs was already buffered.
  Reader r({0x00});
  EXPECT_EQ(DecodeDC(&r.d, FrameDcTable(0), 0, 0), kQJPGOk);
  EXPECT_EQ(DecodeDC(&r.d, FrameDcTable(0), 0, 0), kQJPGOutOfData);
}

// A bad code is 3 or 4 while more than R bytes (R = MCU rows) remain before the end, else 11.
TEST(BadCodes, TheRByteBoundary) {
  const struct {
    uint32_t mcuRows;
    size_t extra;
    int dc, ac;
  } cases[] = {{2, 2, kQJPGOutOfData, kQJPGOutOfData},   {2, 3, kQJPGBadDcCode, kQJPGBadAcCode},
               {0, 0, kQJPGOutOfData, kQJPGOutOfData},   {0, 1, kQJPGBadDcCode, kQJPGBadAcCode},
               {30, 30, kQJPGOutOfData, kQJPGOutOfData}, {30, 31, kQJPGBadDcCode, kQJPGBadAcCode}};
  for (const auto& c : cases) {
    // DC size 0, then nine 1-bits: no DC code of table 0; the reader stops after 3 bytes.
    Reader dc(Bits().Dc(kStdDcLuma, 0, 0).Put(0x1FF, 9).Done(c.extra), c.mcuRows);
    ASSERT_EQ(DecodeDC(&dc.d, FrameDcTable(0), 0, 0), kQJPGOk);
    EXPECT_EQ(DecodeDC(&dc.d, FrameDcTable(0), 0, 0), c.dc) << c.mcuRows << " rows, " << c.extra << " bytes";
    EXPECT_EQ(dc.d.readPosition, 3u);
    // DC size 0, then sixteen 1-bits: no AC code of table 0; the reader stops after 5 bytes.
    Reader ac(Bits().Dc(kStdDcLuma, 0, 0).Put(0xFFFF, 16).Done(c.extra), c.mcuRows);
    ASSERT_EQ(DecodeDC(&ac.d, FrameDcTable(0), 0, 0), kQJPGOk);
    EXPECT_EQ(DecodeAC(&ac.d, FrameAcTable(0), 0), c.ac) << c.mcuRows << " rows, " << c.extra << " bytes";
    EXPECT_EQ(ac.d.readPosition, 5u);
  }
}

// Blocks start with a DC code (a payload never starts with an FF byte: the first byte is primed as
// data, so its stuffing would not be dropped).
Bits Start() {
  Bits b;
  b.Dc(kStdDcLuma, 0, 0);
  return b;
}

TEST(DecodeAC, EndsOfBlocks) {
  const auto run = [](Bits& b, int32_t* coefficients, size_t extra = 8) {
    Reader r(b.Done(extra));
    EXPECT_EQ(DecodeDC(&r.d, FrameDcTable(0), 0, 0), kQJPGOk);
    const int result = DecodeAC(&r.d, FrameAcTable(0), 0);
    for (int i = 0; i < 64; ++i) coefficients[i] = r.d.coefficients[i];
    return result;
  };
  int32_t c[64];
  {  // EOB at once: DC-only
    Bits b = Start();
    EXPECT_EQ(run(b.Code(kStdAcLuma, 0x00), c), kQJPGDcOnly);
  }
  {  // ZRL then EOB: not DC-only, nothing stored
    Bits b = Start();
    EXPECT_EQ(run(b.Code(kStdAcLuma, 0xF0).Code(kStdAcLuma, 0x00), c), kQJPGOk);
    for (int i = 1; i < 64; ++i) EXPECT_EQ(c[i], 0);
  }
  {  // values at zig-zag 1 and 63 (natural 1 and 63), no EOB needed after 63
    Bits b = Start();
    b.Code(kStdAcLuma, 0x02).Put(0, 2);  // -3
    for (int i = 0; i < 3; ++i) b.Code(kStdAcLuma, 0xF0);
    b.Code(kStdAcLuma, 0xD3).Put(5, 3);  // run 13 to position 63, +5
    EXPECT_EQ(run(b, c), kQJPGOk);
    EXPECT_EQ(c[1], -3);
    EXPECT_EQ(c[63], 5);
  }
  {  // ZRL at 49 moves to 65 and ends the block without error
    Bits b = Start();
    for (int i = 0; i < 3; ++i) b.Code(kStdAcLuma, 0xF0);
    b.Code(kStdAcLuma, 0xF0).Code(kStdAcLuma, 0x11).Put(1, 1);  // the last symbol is not read
    EXPECT_EQ(run(b, c), kQJPGOk);
    for (int i = 1; i < 64; ++i) EXPECT_EQ(c[i], 0);
  }
  {  // a run past 63 with a non-zero size is a bad AC code and stores nothing
    Bits b = Start();
    for (int i = 0; i < 3; ++i) b.Code(kStdAcLuma, 0xF0);
    b.Code(kStdAcLuma, 0x01).Put(1, 1).Code(kStdAcLuma, 0xF1).Put(1, 1);
    EXPECT_EQ(run(b, c), kQJPGBadAcCode);
    EXPECT_EQ(c[ZigzagOrder[49]], 1);
    int nonZero = 0;
    for (int i = 1; i < 64; ++i) nonZero += c[i] != 0;
    EXPECT_EQ(nonZero, 1);
    Bits near = Start();
    for (int i = 0; i < 3; ++i) near.Code(kStdAcLuma, 0xF0);
    near.Code(kStdAcLuma, 0xF1).Put(1, 1);
    EXPECT_EQ(run(near, c, 0), kQJPGOutOfData);  // no bytes left: the data ran out
  }
}

}  // namespace
}  // namespace norvex
