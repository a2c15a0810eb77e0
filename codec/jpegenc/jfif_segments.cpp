/*
 * Writes the JFIF header segments back to back into the caller's buffer through a cursor that
 * stores words high byte first; the result is how far the cursor moved.
 */
#include "codec/jpegenc/jfif_segments.h"

#include "codec/core/jpeg_tables.h"

namespace norvex::jpegenc {

namespace {

struct SegmentWriter {
  uint8_t* p;
  void Byte(uint32_t b) { *p++ = static_cast<uint8_t>(b); }
  void Word(uint32_t w) {
    Byte(w >> 8);
    Byte(w);
  }
  void Bytes(const uint8_t* b, size_t n) {
    for (size_t i = 0; i < n; ++i) Byte(b[i]);
  }
};

void HuffmanTable(SegmentWriter& s, uint8_t classAndId, int table) {
  s.Byte(classAndId);
  // Skips element 0 of StdHuffmanBits8 and writes the 16 code-length counts, then the symbol
  // values.
  s.Bytes(StdHuffmanBits8[table] + 1, 16);
  s.Bytes(StdHuffmanVal8[table], static_cast<size_t>(StdHuffmanCount[table]));
}

}  // namespace

size_t WriteHeaderSegments(uint8_t* out, const uint8_t luminanceZigzag[64], const uint8_t chrominanceZigzag[64],
                           uint32_t height, uint32_t width, const SegmentComponent* components, int count,
                           bool twoSets) {
  SegmentWriter s{out};
  s.Word(0xFFD8);
  static const uint8_t kApp0[18] = {0xFF, 0xE0, 0x00, 0x10, 'J',  'F',  'I',  'F',  0x00,
                                    0x01, 0x02, 0x00, 0x00, 0x48, 0x00, 0x48, 0x00, 0x00};
  s.Bytes(kApp0, sizeof kApp0);

  s.Word(0xFFDB);
  // The length counts its own two bytes plus, for each table, one precision-and-id byte and 64
  // entries.
  s.Word(2 + 2 * 65);
  // Precision 0, meaning 8-bit entries, with table id 0; the chrominance table gets id 1.
  s.Byte(0);
  s.Bytes(luminanceZigzag, 64);
  s.Byte(1);
  s.Bytes(chrominanceZigzag, 64);

  s.Word(0xFFC0);
  s.Word(8 + 3 * count);
  s.Byte(8);
  s.Word(height);
  s.Word(width);
  s.Byte(count);
  for (int c = 0; c < count; ++c) {
    // Component ids run from 1 to count; SOS below uses the same numbering.
    s.Byte(c + 1);
    s.Byte(components[c].samplingHV);
    s.Byte(components[c].quantTable);
  }

  // Each table adds one class-and-id byte, 16 counts and its values, hence 17 plus its value
  // count.
  uint32_t length = 2 + 17 + StdHuffmanCount[kStdDcLuma] + 17 + StdHuffmanCount[kStdAcLuma];
  if (twoSets) length += 17 + StdHuffmanCount[kStdDcChroma] + 17 + StdHuffmanCount[kStdAcChroma];
  s.Word(0xFFC4);
  s.Word(length);
  HuffmanTable(s, 0x00, kStdDcLuma);
  HuffmanTable(s, 0x10, kStdAcLuma);
  if (twoSets) {
    HuffmanTable(s, 0x01, kStdDcChroma);
    HuffmanTable(s, 0x11, kStdAcChroma);
  }

  s.Word(0xFFDA);
  s.Word(6 + 2 * count);
  s.Byte(count);
  for (int c = 0; c < count; ++c) {
    s.Byte(c + 1);
    s.Byte(components[c].huffmanTables);
  }
  // Spectral selection 0 to 63 with zero approximation bits: one sequential scan over all
  // coefficients.
  s.Byte(0x00);
  s.Byte(0x3F);
  s.Byte(0x00);
  return static_cast<size_t>(s.p - out);
}

}  // namespace norvex::jpegenc
