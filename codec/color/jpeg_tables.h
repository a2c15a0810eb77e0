// Constant tables shared by every JPEG-style coder of the library, and the integer inverse DCT.
#pragma once

#include <cstdint>

namespace norvex {

extern const int32_t BitMask[24];     // 2^n - 1
extern const int16_t ExtendMask[12];  // 2^n - 1, for the EXTEND step
extern const int32_t ZigzagOrder[64]; // zig-zag position -> natural index

// 128 zeros, 0..255, 128 x 255; RangeLimit points at the origin (entry 128).
extern const uint8_t RangeLimitTable[512];
inline const uint8_t* const RangeLimit = RangeLimitTable + 128;

// The four Annex K tables, in every layout the library reads.
enum StdHuffmanId : int { kStdDcLuma = 0, kStdDcChroma = 1, kStdAcLuma = 2, kStdAcChroma = 3 };
extern const int32_t StdHuffmanCount[4];       // number of values: 12, 12, 162, 162
extern const int32_t StdHuffmanBits32[4][16];  // counts of lengths 1..16
extern const int32_t StdHuffmanVal32[4][162];
extern const uint8_t StdHuffmanBits8[4][17];   // entry l = count of length l; entry 0 unused
extern const uint8_t StdHuffmanVal8[4][162];
extern const uint16_t StdHuffmanCode[4][256];  // canonical code of each symbol
extern const int32_t StdHuffmanSize[4][256];   // its length (0: symbol not in the table)

struct JpgHuffmanTable {
  uint8_t bits[17];
  uint8_t huffval[256];
  uint8_t lookNbits[256];
  uint8_t lookSym[256];
  int32_t valoffset[17];
  int32_t maxcode[18];
};

// Derives the decoding form of a table from its 16 counts and values. Returns 1 and sets *longest,
// or 0 for a table with no codes or whose counts over-subscribe a code length (nothing is then
// written past the record).
int DeriveJpgHuffmanTable(const uint8_t counts[16], const uint8_t* huffval, JpgHuffmanTable* table,
                          int32_t* longest);

// DC 0, DC 1, AC 0, AC 1 of Annex K, and their longest code lengths (9, 11, 16, 16).
extern const JpgHuffmanTable StdJpgHuffmanTables[4];
extern const int32_t StdJpgHuffmanLongest[4];

// [class: 0 DC, 1 AC][table id]; written once at load by the camera decoder's table builder.
extern int32_t HuffmanMaxCodeLength[2][2];

// Integer 8x8 inverse DCT; out is level-shifted by +128 and not clamped.
void InverseDct8x8(const int32_t in[64], int32_t out[64]);

}  // namespace norvex
