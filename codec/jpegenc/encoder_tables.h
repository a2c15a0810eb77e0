// Constant tables of the JPEG encoder: the RGB-to-YCbCr products, the clamp table and the
// quantisation pairs of the five quality indexes.
#pragma once

#include <cstdint>

#include "codec/core/jpeg_tables.h"

namespace norvex::jpegenc {

// round(i x product), halves away from zero, the product formed in double. Members: Y from R, G, B;
// Cb from R, G, B; Cr from R, G, B (12 fraction bits).
struct EncoderColorTables {
  int32_t t[9][256];
};

constexpr double kColorProducts[9] = {1224.704, 2404.352, 466.944,      -691.142656, -1356.857344,
                                      2048.0,   2048.0,   -1714.946048, -333.053952};

constexpr int32_t RoundHalfAway(double x) {
  return x > 0 ? static_cast<int32_t>(x + 0.5) : x < 0 ? static_cast<int32_t>(x - 0.5) : 0;
}

constexpr EncoderColorTables MakeEncoderColorTables() {
  EncoderColorTables c{};
  for (int m = 0; m < 9; ++m)
    for (int i = 0; i < 256; ++i) c.t[m][i] = RoundHalfAway(static_cast<double>(i) * kColorProducts[m]);
  return c;
}

inline constexpr EncoderColorTables kEncoderColor = MakeEncoderColorTables();
enum EncoderColorMember { kYR, kYG, kYB, kCbR, kCbG, kCbB, kCrR, kCrG, kCrB };

// 256 zeros, 0..255, 256 x 255; EncoderClamp points at the start of the 0..255 run (index -256..511).
struct EncoderClampStore {
  uint8_t entries[768];
};
constexpr EncoderClampStore MakeEncoderClamp() {
  EncoderClampStore c{};
  for (int i = 0; i < 768; ++i) c.entries[i] = static_cast<uint8_t>(i < 256 ? 0 : i < 512 ? i - 256 : 255);
  return c;
}
inline constexpr EncoderClampStore kEncoderClampStore = MakeEncoderClamp();
inline constexpr const uint8_t* EncoderClamp = kEncoderClampStore.entries + 256;

// The Huffman codes of one table set with room for the value bits of their size category s (the DC
// symbol itself, an AC symbol's low four bits): entry = (code << s) << 5 | (code length + s), so a
// symbol with value bits v is (entry | v << 5): its bits above bit 5, their count in the low five.
struct EncoderHuffmanSet {
  uint32_t dc[12];
  uint32_t ac[256];
};

constexpr uint32_t PackCode(int table, int symbol, int size) {
  return StdHuffmanSize[table][symbol] == 0 ? 0
                                            : (static_cast<uint32_t>(StdHuffmanCode[table][symbol]) << size) << 5 |
                                                  static_cast<uint32_t>(StdHuffmanSize[table][symbol] + size);
}

constexpr EncoderHuffmanSet MakeEncoderHuffmanSet(int dcTable, int acTable) {
  EncoderHuffmanSet h{};
  for (int s = 0; s < 12; ++s) h.dc[s] = PackCode(dcTable, s, s);
  for (int symbol = 0; symbol < 256; ++symbol) h.ac[symbol] = PackCode(acTable, symbol, symbol & 15);
  return h;
}

// Set 0 (luminance) and set 1 (chrominance).
inline constexpr EncoderHuffmanSet kEncoderHuffman[2] = {MakeEncoderHuffmanSet(kStdDcLuma, kStdAcLuma),
                                                         MakeEncoderHuffmanSet(kStdDcChroma, kStdAcChroma)};

// Size s and value bits of a value v (|v| < 2048: an AC value or a DC difference) as
// (value bits << 5) | s: what the coder adds to a packed code.
struct CategoryStore {
  uint32_t entries[4095];
};
constexpr CategoryStore MakeCategories() {
  CategoryStore c{};
  for (int32_t v = -2047; v <= 2047; ++v) {
    const int32_t magnitude = v < 0 ? -v : v;
    int32_t size = 0;
    while ((magnitude >> size) != 0) ++size;
    const uint32_t bits = static_cast<uint32_t>(v < 0 ? v - 1 : v) & ((1u << size) - 1u);
    c.entries[v + 2047] = bits << 5 | static_cast<uint32_t>(size);
  }
  return c;
}
inline constexpr CategoryStore kCategoryStore = MakeCategories();
inline constexpr const uint32_t* ValueCategory = kCategoryStore.entries + 2047;  // index -2047..2047

constexpr int32_t kQualityCount = 5;

// Luminance and chrominance table of a quality index, natural (row-major) order.
const uint8_t* QualityTable(int32_t qualityIndex, int chroma);

}  // namespace norvex::jpegenc
