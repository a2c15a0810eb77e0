/*
 * Checks the fixed JPEG tables against values worked out independently: the bit and sign-extension
 * masks, the clamping table, the zigzag order, and the four standard Huffman tables in each layout
 * (8- and 32-bit counts and values, per-symbol codes and sizes, derived decoder tables), plus
 * libjpeg's defaults when its header is present. The last tests feed DeriveJpgHuffmanTable
 * hand-built length counts. Refused counts must leave the record and the longest length untouched,
 * and accepted counts must write nothing past the record.
 */
#include "codec/core/jpeg_tables.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#if __has_include(<jpeglib.h>)
#include <jpeglib.h>
// Enables the comparison with libjpeg's default tables below.
#define NORVEX_HAVE_JPEGLIB 1
#endif

namespace norvex {
namespace {

// The EXTEND step as the decoders apply it with ExtendMask.
int32_t Extend(int32_t v, int s) {
  if (s == 0) return 0;
  // A value at or below half the range has its top bit clear and is negative: with s = 11, 1023
  // becomes 1023 − 2047 = −1024, while 1024 stays as it is.
  return v <= ExtendMask[s - 1] ? v - ExtendMask[s] : v;
}

TEST(JpegTables, MasksExtendAndRangeLimit) {
  for (int n = 0; n < 24; ++n) EXPECT_EQ(BitMask[n], (1 << n) - 1) << n;
  for (int n = 0; n < 12; ++n) EXPECT_EQ(ExtendMask[n], (1 << n) - 1) << n;
  EXPECT_EQ(Extend(0, 0), 0);
  EXPECT_EQ(Extend(0, 1), -1);
  EXPECT_EQ(Extend(1, 1), 1);
  EXPECT_EQ(Extend(0, 11), -2047);
  EXPECT_EQ(Extend(1023, 11), -1024);
  EXPECT_EQ(Extend(1024, 11), 1024);
  EXPECT_EQ(Extend(2047, 11), 2047);

  // RangeLimit sits 128 entries into the table, so indexes from −128 to 383 are valid.
  EXPECT_EQ(RangeLimit, RangeLimitTable + 128);
  for (int x = -128; x < 384; ++x) EXPECT_EQ(RangeLimit[x], x < 0 ? 0 : x > 255 ? 255 : x) << x;
}

TEST(JpegTables, ZigzagIsTheAntiDiagonalWalk) {
  // Walk the anti-diagonals, alternating direction, starting rightwards along row 0.
  std::vector<int> walk;
  for (int d = 0; d < 15; ++d) {
    for (int i = 0; i <= d; ++i) {
      // Odd diagonals run down from row 0 and even ones up from row d: d = 2 visits (2,0), (1,1),
      // (0,2). Cells beyond row or column 7 are skipped from d = 8 on.
      const int row = d % 2 ? i : d - i;
      const int col = d - row;
      if (row < 8 && col < 8) walk.push_back(8 * row + col);
    }
  }
  ASSERT_EQ(walk.size(), 64u);
  for (int k = 0; k < 64; ++k) EXPECT_EQ(ZigzagOrder[k], walk[k]) << k;
  // Worked: entries 6 to 9 are diagonal 3, going down from (0,3), so entry 9 is (3,0) = 24.
  EXPECT_EQ(ZigzagOrder[9], 24);
  EXPECT_EQ(ZigzagOrder[61], 55);
}

TEST(StdHuffman, LayoutsAgreeWithEachOther) {
  // DC tables code 12 categories and AC tables 162 run/size symbols.
  const int counts[4] = {12, 12, 162, 162};
  for (int id = 0; id < 4; ++id) {
    SCOPED_TRACE(id);
    EXPECT_EQ(StdHuffmanCount[id], counts[id]);
    // The 8-bit layout has an unused slot 0, so its index l is the count of codes of length l; the
    // 32-bit layout starts at length 1.
    EXPECT_EQ(StdHuffmanBits8[id][0], 0);
    int total = 0;
    for (int l = 1; l <= 16; ++l) {
      EXPECT_EQ(StdHuffmanBits8[id][l], StdHuffmanBits32[id][l - 1]);
      total += StdHuffmanBits32[id][l - 1];
    }
    EXPECT_EQ(total, counts[id]);
    for (int k = 0; k < 162; ++k) EXPECT_EQ(StdHuffmanVal8[id][k], StdHuffmanVal32[id][k]);
  }
}

#ifdef NORVEX_HAVE_JPEGLIB
// libjpeg's encoder defaults are an independent copy of the same four tables.
TEST(StdHuffman, MatchesLibjpegDefaults) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  // jpeg_set_defaults needs the input colour space set first; it fills slot 0 with the luminance
  // tables and slot 1 with the chrominance tables.
  cinfo.in_color_space = JCS_RGB;
  cinfo.input_components = 3;
  jpeg_set_defaults(&cinfo);
  const JHUFF_TBL* peer[4] = {cinfo.dc_huff_tbl_ptrs[0], cinfo.dc_huff_tbl_ptrs[1], cinfo.ac_huff_tbl_ptrs[0],
                              cinfo.ac_huff_tbl_ptrs[1]};
  for (int id = 0; id < 4; ++id) {
    SCOPED_TRACE(id);
    ASSERT_NE(peer[id], nullptr);
    for (int l = 1; l <= 16; ++l) EXPECT_EQ(StdHuffmanBits8[id][l], peer[id]->bits[l]) << l;
    for (int k = 0; k < StdHuffmanCount[id]; ++k) EXPECT_EQ(StdHuffmanVal8[id][k], peer[id]->huffval[k]) << k;
  }
  jpeg_destroy_compress(&cinfo);
}
#endif

TEST(StdHuffman, KnownCodes) {
  struct Case {
    int id, symbol, code, size;
  } cases[] = {
      {kStdDcLuma, 0, 0b00, 2},
      {kStdDcLuma, 1, 0b010, 3},
      {kStdDcLuma, 11, 0b111111110, 9},
      {kStdDcChroma, 0, 0b00, 2},
      {kStdDcChroma, 11, 0b11111111110, 11},
      {kStdAcLuma, 0x00, 0b1010, 4},
      {kStdAcLuma, 0x01, 0b00, 2},
      {kStdAcLuma, 0xF0, 0b11111111001, 11},
      {kStdAcLuma, 0xFA, 0xFFFE, 16},
      {kStdAcChroma, 0x00, 0b00, 2},
      {kStdAcChroma, 0xF0, 0b1111111010, 10},
      {kStdAcChroma, 0xFA, 0xFFFE, 16},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StdHuffmanCode[c.id][c.symbol], c.code) << c.id << " " << c.symbol;
    EXPECT_EQ(StdHuffmanSize[c.id][c.symbol], c.size) << c.id << " " << c.symbol;
  }
  // A size of 0 marks a symbol that the table does not code.
  EXPECT_EQ(StdHuffmanSize[kStdDcLuma][12], 0);    // not a DC category
  EXPECT_EQ(StdHuffmanSize[kStdAcLuma][0x0B], 0);  // no such run/size
}

// The encoder's per-symbol codes and the decoder's derived form describe the same code.
TEST(StdHuffman, EncoderCodesDecodeThroughDerivedTables) {
  for (int id = 0; id < 4; ++id) {
    SCOPED_TRACE(id);
    const JpgHuffmanTable& t = StdJpgHuffmanTables[id];
    int symbols = 0;
    for (int sym = 0; sym < 256; ++sym) {
      const int size = StdHuffmanSize[id][sym];
      if (size == 0) continue;
      ++symbols;
      const int code = StdHuffmanCode[id][sym];
      ASSERT_LT(code, 1 << size);
      if (size <= 8) {
        // A code of up to 8 bits is looked up left-aligned in 8 bits: DC luminance symbol 1, code
        // 010, is entry 64.
        EXPECT_EQ(t.lookNbits[code << (8 - size)], size) << sym;
        EXPECT_EQ(t.lookSym[code << (8 - size)], sym) << sym;
      }
      EXPECT_LE(code, t.maxcode[size]) << sym;
      // valoffset turns a code of that length into its index among the values.
      EXPECT_EQ(t.huffval[t.valoffset[size] + code], sym) << sym;
    }
    EXPECT_EQ(symbols, StdHuffmanCount[id]);
  }
}

TEST(JpgHuffman, DcLuminanceWorkedValues) {
  const JpgHuffmanTable& t = StdJpgHuffmanTables[kStdDcLuma];
  // Worked: the 3-bit codes run from 010 to 110, so maxcode[3] is 6; lengths with no codes hold
  // −1.
  const int32_t maxcode[17] = {0, -1, 0, 6, 14, 30, 62, 126, 254, 510, -1, -1, -1, -1, -1, -1, -1};
  for (int l = 1; l <= 16; ++l) EXPECT_EQ(t.maxcode[l], maxcode[l]) << l;
  EXPECT_EQ(t.maxcode[17], 65535);
  // For 3 bits the first code is 2 and its value is the second, index 1, so the offset is 1 − 2 =
  // −1.
  const int32_t valoffset[10] = {0, 0, 0, -1, -8, -23, -54, -117, -244, -499};
  for (int l = 2; l <= 9; ++l) EXPECT_EQ(t.valoffset[l], valoffset[l]) << l;
  for (int p = 0; p < 256; ++p) {
    int size, sym;
    if (p < 64) {
      size = 2, sym = 0;
    } else if (p < 224) {
      // Each 3-bit code covers 32 entries: p = 100 is code 011, symbol 1 + 36 / 32 = 2.
      size = 3, sym = 1 + (p - 64) / 32;
    } else if (p < 255) {
      // 1110 -> 6, 11110 -> 7, ... 11111110 -> 10
      size = 4;
      while (p & (0x80 >> (size - 1))) ++size;
      // The loop counts leading ones; 11110xxx stops at size 5, giving symbol 7.
      sym = size + 2;
    } else {
      // 0xFF begins a code longer than 8 bits, so it has no look-ahead entry.
      size = 0, sym = 0;
    }
    EXPECT_EQ(t.lookNbits[p], size) << p;
    EXPECT_EQ(t.lookSym[p], sym) << p;
  }
}

TEST(JpgHuffman, StdTablesEqualRuntimeDerivation) {
  const int32_t longest[4] = {9, 11, 16, 16};
  for (int id = 0; id < 4; ++id) {
    SCOPED_TRACE(id);
    JpgHuffmanTable t;
    int32_t len = 0;
    ASSERT_EQ(DeriveJpgHuffmanTable(StdHuffmanBits8[id] + 1, StdHuffmanVal8[id], &t, &len), 1);
    EXPECT_EQ(len, longest[id]);
    EXPECT_EQ(StdJpgHuffmanLongest[id], longest[id]);
    // The whole record, padding included, must equal the precomputed one byte for byte.
    EXPECT_EQ(std::memcmp(&t, &StdJpgHuffmanTables[id], sizeof t), 0);
  }
  // The AC tables leave the all-ones 16-bit code unused, so the largest 16-bit code is 0xFFFE.
  EXPECT_EQ(StdJpgHuffmanTables[kStdAcLuma].maxcode[16], 65534);
  EXPECT_EQ(StdJpgHuffmanTables[kStdAcChroma].maxcode[16], 65534);
  EXPECT_EQ(StdJpgHuffmanTables[kStdAcLuma].maxcode[13], -1);  // no 13-bit codes
}

// A record with guard bytes on both sides.
struct Guarded {
  // Both guard arrays are filled with 0xA5, so any write outside the table shows up in them.
  uint8_t before[64];
  JpgHuffmanTable table;
  uint8_t after[64];
};

struct CountsCase {
  const char* name;
  std::vector<std::pair<int, int>> lengths;  // (length, count) over a base of counts
  // With a base, each listed (length, count) pair replaces that length's count.
  const uint8_t* base = nullptr;             // 16 counts, or none
};

std::vector<uint8_t> Counts(const CountsCase& c) {
  std::vector<uint8_t> counts(16, 0);
  if (c.base) counts.assign(c.base, c.base + 16);
  for (auto [l, n] : c.lengths) counts[l - 1] = static_cast<uint8_t>(n);
  return counts;
}

TEST(JpgHuffman, RefusedTablesLeaveEverythingUntouched) {
  const uint8_t* acLuma = kStdHuffmanDefs[kStdAcLuma].counts;
  // Each case is refused: no codes, more codes at a length than it can hold, or 257 values when
  // there are only 256 byte values.
  const CountsCase cases[] = {
      {"no codes", {}},
      {"three 1-bit codes", {{1, 3}}},
      {"two 1-bit codes and one of 2 bits", {{1, 2}, {2, 1}}},
      {"all 7-bit codes and one of 8 bits", {{7, 128}, {8, 1}}},
      {"AC luminance with two more 16-bit codes", {{16, 0x7F}}, acLuma},
      {"257 values", {{15, 2}, {16, 255}}},
  };
  std::vector<uint8_t> values(4096, 7);
  for (const CountsCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> counts = Counts(c);
    Guarded g;
    std::memset(&g, 0xA5, sizeof g);
    const Guarded before = g;
    // Starting from −3 shows that a refused call does not write the longest length.
    int32_t longest = -3;
    EXPECT_EQ(DeriveJpgHuffmanTable(counts.data(), values.data(), &g.table, &longest), 0);
    EXPECT_EQ(longest, -3);
    EXPECT_EQ(std::memcmp(&g, &before, sizeof g), 0);
  }
}

TEST(JpgHuffman, CompleteCodesAreAcceptedWithinTheRecord) {
  const uint8_t* acLuma = kStdHuffmanDefs[kStdAcLuma].counts;
  const CountsCase cases[] = {
      {"two 1-bit codes", {{1, 2}}},
      {"255 8-bit codes and one of 9 bits", {{8, 255}, {9, 1}}},
      {"AC luminance with the all-ones 16-bit code", {{16, 0x7E}}, acLuma},
      {"one 16-bit code", {{16, 1}}},
  };
  const int32_t longest[] = {1, 9, 16, 16};
  uint8_t values[256];
  // Values in reverse order catch symbols being taken by position instead of read from the value
  // list.
  for (int i = 0; i < 256; ++i) values[i] = static_cast<uint8_t>(255 - i);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const std::vector<uint8_t> counts = Counts(cases[i]);
    Guarded g;
    std::memset(&g, 0xA5, sizeof g);
    int32_t len = 0;
    ASSERT_EQ(DeriveJpgHuffmanTable(counts.data(), values, &g.table, &len), 1);
    EXPECT_EQ(len, longest[i]);
    for (int k = 0; k < 64; ++k) ASSERT_TRUE(g.before[k] == 0xA5 && g.after[k] == 0xA5) << k;
  }
  // The all-ones 1-bit code resolves through the look-ahead like any other.
  const uint8_t oneBit[16] = {2};
  const uint8_t symbols[2] = {10, 20};
  JpgHuffmanTable t;
  int32_t len;
  ASSERT_EQ(DeriveJpgHuffmanTable(oneBit, symbols, &t, &len), 1);
  // Code 0 covers look-ahead entries 0x00 to 0x7F and gives symbol 10; code 1 covers 0x80 to 0xFF
  // and gives 20.
  EXPECT_EQ(t.lookNbits[0x7F], 1);
  EXPECT_EQ(t.lookSym[0x7F], 10);
  EXPECT_EQ(t.lookNbits[0x80], 1);
  EXPECT_EQ(t.lookSym[0xFF], 20);
  // The all-ones code 1 is the largest 1-bit code, and there are no 2-bit codes.
  EXPECT_EQ(t.maxcode[1], 1);
  EXPECT_EQ(t.maxcode[2], -1);
}

}  // namespace
}  // namespace norvex
