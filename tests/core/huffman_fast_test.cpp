#include "codec/core/huffman_fast.h"

#include <gtest/gtest.h>

#include "codec/core/jpeg_tables.h"

namespace norvex {
namespace {

// The AC pairs of the standard luminance AC table (codes 00: 0/1, 01: 0/2, 100: 0/3, 1010: end of
// block, 1011: 0/4, 1100: 1/1, 1111000: 0/6), each pattern worked out by hand.
TEST(HuffmanFast, AcPairsOfTheLuminanceTable) {
  JpgHuffmanTable t;
  int32_t longest = 0;
  ASSERT_EQ(DeriveJpgHuffmanTable(StdHuffmanBits8[kStdAcLuma] + 1, StdHuffmanVal8[kStdAcLuma], &t, &longest), 1);
  static HuffmanLookEntry single[1 << kHuffmanLookBits];
  static HuffmanAcPair pairs[1 << kHuffmanLookBits];
  BuildHuffmanLookahead({t.lookNbits, t.lookSym, t.huffval, t.valoffset, t.maxcode}, longest, true, single);
  BuildHuffmanAcPairs(single, pairs);

  struct Case {
    uint32_t bits;  // the ten bits looked up
    HuffmanAcPair want;
  };
  const Case cases[] = {
      {0b001'001'0000, {1, 1, 6, 3, 0, 2}},             // 0/1 +1, 0/1 +1
      {0b001'11001'00, {1, 1, 8, 3, 0, 3}},             // 0/1 +1, 1/1 +1: next is the run + 2
      {0b000'1010'000, {-1, 0, 7, 3, 0, kAcPairEnd}},   // 0/1 -1, end of block
      {0b11000'1010'0, {-1, 0, 9, 5, 1, kAcPairEnd}},   // 1/1 -1, end of block
      {0b001'1011'000, {1, 0, 3, 3, 0, kAcPairOne}},    // 0/4 needs 8 bits, 7 left
      {0b001'1111000, {1, 0, 3, 3, 0, kAcPairOne}},     // 0/6 without its value: the first alone
      {0b1111000'000, {0, 0, 7, 7, 0x06, kAcPairOne}},  // no value: the plain length and symbol
      {0b1111111111, {0, 0, 0, 0, 0, kAcPairOne}},      // no code within the ten bits
  };
  for (const Case& c : cases) {
    const HuffmanAcPair& e = pairs[c.bits];
    EXPECT_EQ(e.value1, c.want.value1) << c.bits;
    EXPECT_EQ(e.value2, c.want.value2) << c.bits;
    EXPECT_EQ(e.length, c.want.length) << c.bits;
    EXPECT_EQ(e.length1, c.want.length1) << c.bits;
    EXPECT_EQ(e.run, c.want.run) << c.bits;
    EXPECT_EQ(e.next, c.want.next) << c.bits;
  }
}

}  // namespace
}  // namespace norvex
