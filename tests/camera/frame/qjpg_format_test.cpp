/*
 * Checks the frame-format tables and helpers against fixed values: the quantisation sets in byte
 * and double form, the mode and quant set packed into stream and frame flag words, the 14-byte
 * frame header, and the decode and buffer sizes derived from a stream's width, height and flags.
 * Each test compares library output with literals and tags failures with the set, table, entry or
 * case, so a changed table or bit layout points straight at the differing value.
 */
#include "codec/camera/frame/qjpg_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/support/qjpg_writer.h"

namespace norvex {
namespace {

// Every byte entry is the double rounded to nearest with lround, except set 5, table 0, entry 57,
// where the byte is 94 although the double 93.0909 rounds to 93.
TEST(QuantTables, BytesAreTheDoublesRoundedWithOneException) {
  for (uint32_t set = 0; set < kQuantSetCount; ++set) {
    for (int t = 0; t < 2; ++t) {
      for (int i = 0; i < 64; ++i) {
        const int expected =
            (set == 5 && t == 0 && i == 57) ? 94 : static_cast<int>(std::lround(QuantSetDouble[set][t][i]));
        EXPECT_EQ(QuantSetBytes[set][t][i], expected) << "set " << set << " table " << t << " entry " << i;
      }
    }
  }
  // Pinning the double as well keeps the exception visible: were the double changed to round to
  // 94, the loop alone would still pass.
  EXPECT_EQ(QuantSetDouble[5][0][57], 93.0909);
}

// Spot-checks whole printed rows, eight entries starting at 8 * row, and exact double literals.
TEST(QuantTables, PrintedRowsAndLiterals) {
  struct Row {
    uint32_t set;
    int table, row;
    uint8_t bytes[8];
  };
  const Row rows[] = {
      {3, 0, 0, {8, 5, 5, 8, 13, 21, 26, 32}},
      {3, 1, 0, {8, 9, 13, 23, 51, 51, 51, 51}},
      {5, 0, 0, {16, 11, 11, 16, 26, 43, 51, 64}},
      {5, 1, 0, {16, 18, 26, 47, 102, 102, 102, 102}},
      {0, 0, 0, {4, 4, 4, 4, 4, 4, 4, 4}},
      {0, 1, 0, {4, 5, 5, 8, 7, 8, 14, 11}},
      {5, 0, 7, {73, 94, 102, 102, 114, 102, 102, 102}},
  };
  for (const Row& r : rows)
    for (int c = 0; c < 8; ++c)
      EXPECT_EQ(QuantSetBytes[r.set][r.table][8 * r.row + c], r.bytes[c]) << r.set << "/" << r.table;
  // The literals that are not the fractions they approximate.
  EXPECT_EQ(QuantSetDouble[3][0][11], 9.142587);
  EXPECT_EQ(QuantSetDouble[5][0][11], 18.2852);
  EXPECT_EQ(QuantSetDouble[5][1][11], 68.16667);
  // Set 1 table 1, set 2 table 0 and set 4 table 1 are flat, with all 64 entries equal.
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(QuantSetDouble[1][1][i], 8.0);
    EXPECT_EQ(QuantSetDouble[2][0][i], 5.818181818);
    EXPECT_EQ(QuantSetDouble[4][1][i], 11.6363636);
  }
  // 11 x 5.818181818 = 63.999999998 truncates to 63, not 64.
  EXPECT_EQ(static_cast<int32_t>(11 * QuantSetDouble[2][0][0]), 63);
}

// In the stream word the mode sits below the quant set, which starts at bit 16: 6 | 3 << 16 gives
// mode 6 and set 3; QuantSetIndex sends sets above 5 to set 0, and StreamFrameMode returns 9
// unchecked.
TEST(StreamFormat, ModeSetAndFlags) {
  EXPECT_EQ(StreamFrameMode(6 | 3 << 16), 6u);
  EXPECT_EQ(StreamQuantSet(6 | 3 << 16), 3u);
  EXPECT_EQ(QuantSetIndex(StreamQuantSet(6 | 7 << 16)), 0u);  // above 5: set 0
  EXPECT_EQ(QuantSetIndex(5), 5u);
  EXPECT_EQ(StreamFrameMode(9), 9u);
  // The frame flags 0x1B08 carry mode 6, set 3 and the mirror bit only; the low seven bits alone
  // give mode 0.
  EXPECT_EQ(FrameFlagsMode(0x1B08), 6u);
  EXPECT_EQ(FrameFlagsQuantSet(0x1B08), 3u);
  EXPECT_TRUE(0x1B08 & kFrameMirror);
  EXPECT_FALSE(0x1B08 & (kFrameRotate180 | kFrameColorEnhance | kFrameChromaTables));
  EXPECT_EQ(FrameFlagsMode(0x7F), 0u);
  EXPECT_EQ(FrameFlagsQuantSet(0xFFFF8000u), 0u);  // bits 15-31 are reserved
}

// The header is read from a buffer holding exactly 14 bytes, little-endian: 04 03 02 01 gives
// 0x01020304, 02 08 gives 2050, CD AB gives 0xABCD.
TEST(FrameHeader, ReadFieldByFieldFromExactly14Bytes) {
  const std::vector<uint8_t> bytes = {0x04, 0x03, 0x02, 0x01, 0x08, 0x1B, 0x00,
                                      0x80, 0x02, 0x08, 0xCD, 0xAB, 0x00, 0x10};
  const qjpgtest::ExactBuffer frame = qjpgtest::ExactCopy(bytes);
  const QJPGFrameHeader h = ReadQJPGFrameHeader(frame.get());
  EXPECT_EQ(h.payloadLength, 0x01020304u);
  EXPECT_EQ(h.flags, 0x80001B08u);
  EXPECT_EQ(h.toneLevel, 2050);
  EXPECT_EQ(h.coringGain, 0xABCD);
  EXPECT_EQ(h.autoLevelThreshold, 4096);
}

// The ReducedFrames cases scale width by 10/11 and height by 5/6 (352 to 320, 288 to 240, -33 to
// -30) yet keep the 3 * w * h buffer; DoubleSize doubles both sides and makes the buffer 4 * w *
// h.
TEST(Sizes, DecodeAndBufferSizes) {
  struct Case {
    LONG w, h;
    uint32_t flags;
    int64_t W, H;
    uint64_t buffer;
    bool reduced;
  };
  const Case cases[] = {
      {352, 288, 0, 352, 288, 3ull * 352 * 288, false},
      {352, 288, ReducedFrames, 320, 240, 3ull * 352 * 288, true},
      {352, 288, ReducedFrames | DoubleSize, 704, 576, 4ull * 352 * 288, false},
      {320, 240, DoubleSize | NoJfifWrap | ModeInFrame, 640, 480, 307200, false},
      {320, 240, 0xFFFFFFF0u, 320, 240, 230400, false},                     // other bits ignored
      {-33, 12, ReducedFrames, -30, 10, 0, true},                           // truncation toward zero; no buffer
      {100000, 100000, DoubleSize, 200000, 200000, 40000000000ull, false},  // no 32-bit wrap
  };
  for (const Case& c : cases) {
    const QJPGSizes s = ComputeQJPGSizes(c.w, c.h, c.flags);
    EXPECT_EQ(s.decodeWidth, c.W) << c.w << "x" << c.h << " flags " << c.flags;
    EXPECT_EQ(s.decodeHeight, c.H) << c.w << "x" << c.h << " flags " << c.flags;
    EXPECT_EQ(s.bufferSize, c.buffer) << c.w << "x" << c.h << " flags " << c.flags;
    EXPECT_EQ(s.reducedFrames, c.reduced) << c.w << "x" << c.h << " flags " << c.flags;
  }
}

}  // namespace
}  // namespace norvex
