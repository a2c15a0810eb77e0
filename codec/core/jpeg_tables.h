// Constant tables shared by every JPEG-style coder of the library, and the integer inverse DCT.
// All tables except HuffmanMaxCodeLength are compile-time constants.
#pragma once

#include <cstdint>

namespace norvex {

// Marker codes: each follows an FF byte; an FF 00 pair in entropy-coded data is a stuffed FF.
enum JpegMarker : uint32_t {
  kMarkerPrefix = 0xFF,
  kMarkerSOF0 = 0xC0,  // baseline frame header
  kMarkerDHT = 0xC4,
  kMarkerRST0 = 0xD0,  // RST0..RST7
  kMarkerRST7 = 0xD7,
  kMarkerSOI = 0xD8,
  kMarkerEOI = 0xD9,
  kMarkerSOS = 0xDA,
  kMarkerDQT = 0xDB,
  kMarkerDRI = 0xDD,
  kMarkerAPP0 = 0xE0,  // APP0..APP15
  kMarkerAPP15 = 0xEF,
  kMarkerCOM = 0xFE,
};

inline constexpr int32_t BitMask[24] = {  // 2^n - 1
    0x000000, 0x000001, 0x000003, 0x000007, 0x00000F, 0x00001F, 0x00003F, 0x00007F,
    0x0000FF, 0x0001FF, 0x0003FF, 0x0007FF, 0x000FFF, 0x001FFF, 0x003FFF, 0x007FFF,
    0x00FFFF, 0x01FFFF, 0x03FFFF, 0x07FFFF, 0x0FFFFF, 0x1FFFFF, 0x3FFFFF, 0x7FFFFF};

inline constexpr int16_t ExtendMask[12] = {  // 2^n - 1, for the EXTEND step
    0x000, 0x001, 0x003, 0x007, 0x00F, 0x01F, 0x03F, 0x07F, 0x0FF, 0x1FF, 0x3FF, 0x7FF};

// clang-format off
inline constexpr int32_t ZigzagOrder[64] = {  // zig-zag position -> natural index
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The four typical Huffman tables of baseline JPEG (DC luminance, DC chrominance, AC luminance,
// AC chrominance): the counts of code lengths 1..16 and the values in code order. Every Huffman
// layout below is generated from this one list.
struct StdHuffmanDef {
  uint8_t counts[16];
  int32_t count;  // number of values
  uint8_t values[162];
};

inline constexpr StdHuffmanDef kStdHuffmanDefs[4] = {
    {{0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0},
     12,
     {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B}},
    {{0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0},
     12,
     {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B}},
    {{0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D},
     162,
     {0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61,
      0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xA1, 0x08, 0x23, 0x42, 0xB1, 0xC1, 0x15, 0x52,
      0xD1, 0xF0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0A, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x25,
      0x26, 0x27, 0x28, 0x29, 0x2A, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x43, 0x44, 0x45,
      0x46, 0x47, 0x48, 0x49, 0x4A, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x63, 0x64,
      0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x83,
      0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99,
      0x9A, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6,
      0xB7, 0xB8, 0xB9, 0xBA, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xD2, 0xD3,
      0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8,
      0xE9, 0xEA, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA}},
    {{0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77},
     162,
     {0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61,
      0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xA1, 0xB1, 0xC1, 0x09, 0x23, 0x33,
      0x52, 0xF0, 0x15, 0x62, 0x72, 0xD1, 0x0A, 0x16, 0x24, 0x34, 0xE1, 0x25, 0xF1, 0x17, 0x18,
      0x19, 0x1A, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x43, 0x44,
      0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x63,
      0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A,
      0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,
      0x98, 0x99, 0x9A, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xB2, 0xB3, 0xB4,
      0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA,
      0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7,
      0xE8, 0xE9, 0xEA, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA}},
};
// clang-format on

// Every layout of the four tables, built at compile time from kStdHuffmanDefs.
struct StdHuffmanLayouts {
  int32_t count[4];
  int32_t bits32[4][16];
  int32_t val32[4][162];
  uint8_t bits8[4][17];
  uint8_t val8[4][162];
  uint16_t code[4][256];
  int32_t size[4][256];
};

constexpr StdHuffmanLayouts MakeStdHuffmanLayouts() {
  StdHuffmanLayouts t{};
  for (int id = 0; id < 4; ++id) {
    const StdHuffmanDef& s = kStdHuffmanDefs[id];
    t.count[id] = s.count;
    for (int l = 1; l <= 16; ++l) {
      t.bits32[id][l - 1] = s.counts[l - 1];
      t.bits8[id][l] = s.counts[l - 1];
    }
    for (int k = 0; k < s.count; ++k) {
      t.val32[id][k] = s.values[k];
      t.val8[id][k] = s.values[k];
    }
    // Canonical codes: consecutive within a length, shifted left by one between lengths.
    uint32_t code = 0;
    int k = 0;
    for (int l = 1; l <= 16; ++l) {
      for (int n = 0; n < s.counts[l - 1]; ++n, ++k, ++code) {
        t.code[id][s.values[k]] = static_cast<uint16_t>(code);
        t.size[id][s.values[k]] = l;
      }
      code <<= 1;
    }
  }
  return t;
}

inline constexpr StdHuffmanLayouts kStdHuffmanLayouts = MakeStdHuffmanLayouts();

// The four tables, in every layout the library reads.
enum StdHuffmanId : int { kStdDcLuma = 0, kStdDcChroma = 1, kStdAcLuma = 2, kStdAcChroma = 3 };
inline constexpr const int32_t (&StdHuffmanCount)[4] = kStdHuffmanLayouts.count;        // 12, 12, 162, 162
inline constexpr const int32_t (&StdHuffmanBits32)[4][16] = kStdHuffmanLayouts.bits32;  // lengths 1..16
inline constexpr const int32_t (&StdHuffmanVal32)[4][162] = kStdHuffmanLayouts.val32;
inline constexpr const uint8_t (&StdHuffmanBits8)[4][17] = kStdHuffmanLayouts.bits8;  // entry 0 unused
inline constexpr const uint8_t (&StdHuffmanVal8)[4][162] = kStdHuffmanLayouts.val8;
inline constexpr const uint16_t (&StdHuffmanCode)[4][256] = kStdHuffmanLayouts.code;  // by symbol
inline constexpr const int32_t (&StdHuffmanSize)[4][256] = kStdHuffmanLayouts.size;   // 0: not in table

// 128 zeros, 0..255, 128 x 255; RangeLimit points at the origin (entry 128).
struct RangeLimitStore {
  uint8_t entries[512];
};
constexpr RangeLimitStore MakeRangeLimit() {
  RangeLimitStore t{};
  for (int i = 0; i < 512; ++i) t.entries[i] = static_cast<uint8_t>(i < 128 ? 0 : i < 384 ? i - 128 : 255);
  return t;
}
inline constexpr RangeLimitStore kRangeLimitStore = MakeRangeLimit();
inline constexpr const uint8_t (&RangeLimitTable)[512] = kRangeLimitStore.entries;
inline constexpr const uint8_t* RangeLimit = RangeLimitTable + 128;

struct JpgHuffmanTable {
  uint8_t bits[17];
  uint8_t huffval[256];
  uint8_t lookNbits[256];
  uint8_t lookSym[256];
  int32_t valoffset[17];
  int32_t maxcode[18];
};

// Derives the decoding form of a table from its 16 counts and values. Returns 1 and sets *longest,
// or 0 for a table with no codes, more than 256 values, or counts that over-subscribe a code length;
// a refused table leaves *table and *longest untouched.
int DeriveJpgHuffmanTable(const uint8_t counts[16], const uint8_t* huffval, JpgHuffmanTable* table, int32_t* longest);

// DC 0, DC 1, AC 0, AC 1 derived from kStdHuffmanDefs, and their longest code lengths (9, 11, 16, 16).
extern const JpgHuffmanTable StdJpgHuffmanTables[4];
extern const int32_t StdJpgHuffmanLongest[4];

// [class: 0 DC, 1 AC][table id]; zero until the camera decoder's table builder writes it at load.
extern int32_t HuffmanMaxCodeLength[2][2];

// Integer 8x8 inverse DCT; out is level-shifted by +128 and not clamped.
void InverseDct8x8(const int32_t in[64], int32_t out[64]);

}  // namespace norvex
