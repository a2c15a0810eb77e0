// Code tables, quantiser tables and numbering shared by the H.263 encoder and decoder.
#pragma once

#include <cstdint>

#include "codec/core/jpeg_tables.h"

namespace norvex::h263 {

// One variable-length code: length in bits and the code right-aligned.
struct VlcCode {
  int32_t length;
  int32_t code;
};

// PTYPE bits as a 13-bit value (bit 12 is sent first).
enum PtypeMask : int32_t {
  kPtypeMarker = 0x1000,
  kPtypeZero = 0x0800,
  kPtypeSplitScreen = 0x0400,
  kPtypeDocumentCamera = 0x0200,
  kPtypeFreezeRelease = 0x0100,
  kPtypeFormat = 0x00E0,
  kPtypeInter = 0x0010,
  kPtypeUmv = 0x0008,
  kPtypeSac = 0x0004,
  kPtypeAdvancedPrediction = 0x0002,
  kPtypePbFrames = 0x0001,
};
constexpr int kPtypeFormatShift = 5;

// Blocks of a macroblock, numbered 1-6: four luma blocks, then Cr, then Cb.
enum BlockNumber : int {
  kBlockY1 = 1,
  kBlockY2 = 2,
  kBlockY3 = 3,
  kBlockY4 = 4,
  kBlockCr = 5,
  kBlockCb = 6,
};

enum MacroblockType : int32_t {
  kMbInter = 0,
  kMbInterQ = 1,
  kMbInter4V = 2,
  kMbIntra = 3,
  kMbIntraQ = 4,
};

struct SourceFormat {
  int32_t width;
  int32_t height;
};
// Indexed by the source format code 1..6 (0 and 7 are not picture sizes).
inline constexpr SourceFormat kSourceFormats[8] = {{0, 0},     {128, 96},  {176, 144}, {352, 288},
                                                   {320, 240}, {640, 480}, {160, 128}, {0, 0}};

constexpr int32_t kPictureStartCode = 0x20;  // 22 bits
constexpr int32_t kEscapeCode = 0x03;        // 0000011, 7 bits

// Run-level events with their own codes: LAST, RUN, LEVEL and the code without the sign bit.
struct TcoefEntry {
  uint8_t last;
  uint8_t run;
  uint8_t level;
  uint8_t length;  // without the sign bit
  uint16_t code;
};
constexpr int kTcoefEntries = 102;
extern const TcoefEntry kTcoefList[kTcoefEntries];

// MCBPC of I pictures by CBPC (type 3), then type 4 (entries 4..7).
extern const VlcCode kMcbpcIntraCodes[8];
// MCBPC of P pictures by 4 x type + CBPC, types 0..4.
extern const VlcCode kMcbpcInterCodes[20];
constexpr VlcCode kMcbpcStuffing = {9, 1};
// CBPY by the intra pattern (an inter pattern is sent as 15 minus it).
extern const VlcCode kCbpyCodes[16];
// MVD by index 0..63 (-32..31 half-pels).
extern const VlcCode kMvdCodes[64];

// clang-format off
// 65536 / q rounded, indexed by the quantiser (30 holds 2184).
inline constexpr int32_t QuantReciprocal[32] = {
    0,    65536, 32768, 21845, 16384, 13107, 10923, 9362, 8192, 7282, 6554,
    5958, 5461,  5041,  4681,  4369,  4096,  3855,  3641, 3449, 3277, 3121,
    2979, 2849,  2731,  2621,  2521,  2427,  2341,  2260, 2184, 2114};

// Prescale of a reconstruction level into the inverse transforms' scale, by natural index.
inline constexpr int32_t kDequantPrescaleNatural[64] = {
    1024, 1303, 1892, 738,  1024, 3711,  784,  871,  1303, 1659, 2408, 940,  1303, 4724,  998,  1108,
    1892, 2408, 3496, 1364, 1892, 6858,  1448, 1609, 738,  940,  1364, 532,  738,  2676,  565,  628,
    1024, 1303, 1892, 738,  1024, 3711,  784,  871,  3711, 4724, 6858, 2676, 3711, 13452, 2841, 3156,
    784,  998,  1448, 565,  784,  2841,  600,  667,  871,  1108, 1609, 628,  871,  3156,  667,  741};
// clang-format on

template <typename T>
struct Table64 {
  T v[64];
  constexpr const T& operator[](int i) const { return v[i]; }
};

inline constexpr Table64<int32_t> MakeDequantPrescale() {
  Table64<int32_t> t{};
  for (int p = 0; p < 64; ++p) t.v[p] = kDequantPrescaleNatural[ZigzagOrder[p]];
  return t;
}
inline constexpr Table64<uint16_t> MakeCoefficientMask() {
  Table64<uint16_t> t{};
  for (int p = 0; p < 64; ++p) {
    const int n = ZigzagOrder[p];
    t.v[p] = static_cast<uint16_t>((1u << (8 + n / 8)) | (1u << (n % 8)));
  }
  return t;
}

// The prescale by zig-zag position.
inline constexpr Table64<int32_t> DequantPrescale = MakeDequantPrescale();
// Row bit (8 + row) and column bit of each zig-zag position.
inline constexpr Table64<uint16_t> CoefficientMask = MakeCoefficientMask();

// Encoder look-up: the code of (LAST, RUN, |LEVEL|) without its sign bit, or length 0 for an escape.
VlcCode TcoefCode(int32_t last, int32_t run, int32_t absLevel);

// Decoder look-ups, made from the same code lists: the next bits index a table whose entries hold the
// decoded value and the code's length (0: no code starts with these bits).
struct VlcDecode {
  int16_t value;
  uint8_t length;
};
template <int Bits>
struct DecodeTable {
  VlcDecode e[1 << Bits];
};
constexpr int kTcoefPeekBits = 12;
constexpr int kMvdPeekBits = 13;
constexpr int kMcbpcPeekBits = 9;
constexpr int kCbpyPeekBits = 6;
// TCOEF: LAST x 4096 + RUN x 16 + LEVEL, length without the sign bit; the escape is kTcoefEscapeValue.
constexpr int16_t kTcoefEscapeValue = -1;
extern const DecodeTable<kTcoefPeekBits> kTcoefDecode;
// MVD: the difference in half-pels, -32..31.
extern const DecodeTable<kMvdPeekBits> kMvdDecode;
// MCBPC: type x 16 + CBPC; stuffing is kMcbpcStuffingValue.
constexpr int16_t kMcbpcStuffingValue = -1;
extern const DecodeTable<kMcbpcPeekBits> kMcbpcIntraDecode;
extern const DecodeTable<kMcbpcPeekBits> kMcbpcInterDecode;
// CBPY: the intra pattern (the inter pattern is 15 minus it).
extern const DecodeTable<kCbpyPeekBits> kCbpyDecode;

}  // namespace norvex::h263
