// The JPEG decoder's process-wide input, its per-call state, its result numbers and the byte and
// bit reader that the marker loop and the scan read through.
#pragma once

#include <cstdint>
#include <cstdio>

#include "codec/core/jpeg_tables.h"
#include "codec/norvex.h"

namespace norvex {

// Results of every routine of the JPEG decoder: the published kJpg... values (codec/norvex.h) and
// one of its own.
constexpr int32_t kJpgMarkerNext = 13;  // a marker code is the next 8 bits of the bit reader

constexpr int32_t kJpgInputBlock = 16384;

// One for the process: the library decodes one JPEG picture at a time.
struct JpgInputState {
  uint8_t buffer[kJpgInputBlock];
  const uint8_t* cursor;
  const uint8_t* end;
  FILE* file;
};
extern JpgInputState JpgInput;

struct JpgDecodeState {
  uint32_t bufW, bufH;
  uint16_t restartInterval;
  uint32_t mcuCols, mcuRows;
  uint8_t quant[4][64];
  uint8_t componentCount;
  uint8_t hFactor[8], vFactor[8], quantId[8];
  uint8_t* plane[4];
  uint8_t* planeBuffer;
  uint32_t Hmax, Vmax;
  int32_t dcPred[4];
  int32_t coef[64];
  int32_t bitCount;
  uint64_t bitBuffer;  // only the low bitCount bits are unread
  uint32_t stride[4];
  JpgHuffmanTable huff[4];
  int32_t kind;
  uint16_t maxCodeLength[4];
  uint32_t width, height;
  // Reader and bookkeeping beyond the fields above.
  uint8_t firstId;       // identifier of the first frame component
  bool frameSeen;        // a frame header was parsed
  bool markerLoaded;     // a marker's two bytes went into the bit buffer: fill on demand only
  bool bulkFill;         // the scan may fill the bit buffer ahead of need
  uint32_t plainBlocks;  // blocks that the fast form handed back to the plain one
  uint32_t mcusStored;   // MCUs from the first that a scan stored (the others are cleared at the end)
  bool ownTables;        // memory decoder: the picture defines Huffman tables (the rest stay standard)
  // I420 output of 4:2:2 (luma 2 x 1) and 4:4:4 through the fast scan: the chroma blocks of an MCU row
  // go into a band of their own (bandStride bytes a row) and each stored part of a row is reduced into
  // chroma planes of the 4:2:0 size (even rows, or the means of 2 x 2 cells), which is what the
  // conversion would make of the whole planes.
  bool reducedChroma;
  uint32_t bandStride;
  uint8_t* band[4];
};

// Next raw byte of the input, refilling from the file when the buffer is used up.
inline int32_t JpgNextByte(uint32_t* byte) {
  JpgInputState& in = JpgInput;
  if (in.cursor >= in.end) {
    if (in.file == nullptr) return kJpgInputEnded;
    const size_t got = std::fread(in.buffer, 1, sizeof in.buffer, in.file);
    if (got == 0) return kJpgFileEnded;
    in.cursor = in.buffer;
    in.end = in.buffer + got;
  }
  *byte = *in.cursor++;
  return kJpgOk;
}

inline uint64_t JpgLowBits(uint64_t v, int32_t n) { return n >= 64 ? v : v & ((uint64_t{1} << n) - 1); }

// Tops the bit buffer up to at least n bits (n <= 16), a byte at a time: FF 00 yields FF, and a
// marker FF xx puts both bytes into the buffer.
inline int32_t JpgFillBits(JpgDecodeState* s, int32_t n) {
  while (s->bitCount < n) {
    uint32_t b;
    if (int32_t e = JpgNextByte(&b)) return e;
    s->bitBuffer = (s->bitBuffer << 8) | b;
    s->bitCount += 8;
    if (b == 0xFF) {
      uint32_t b2;
      if (int32_t e = JpgNextByte(&b2)) return e;
      if (b2 != 0) {
        s->bitBuffer = (s->bitBuffer << 8) | b2;
        s->bitCount += 8;
        s->markerLoaded = true;
      }
    }
  }
  return kJpgOk;
}

inline int32_t JpgTakeBits(JpgDecodeState* s, int32_t n, uint32_t* value) {
  if (n == 0) {
    *value = 0;
    return kJpgOk;
  }
  if (s->bitCount < n) {
    if (int32_t e = JpgFillBits(s, n)) return e;
  }
  s->bitCount -= n;
  *value = static_cast<uint32_t>(JpgLowBits(s->bitBuffer >> s->bitCount, n));
  return kJpgOk;
}

inline int32_t JpgPeekBits8(JpgDecodeState* s, uint32_t* value) {
  if (s->bitCount < 8) {
    if (int32_t e = JpgFillBits(s, 8)) return e;
  }
  *value = static_cast<uint32_t>((s->bitBuffer >> (s->bitCount - 8)) & 0xFF);
  return kJpgOk;
}

// Drops the rest of a partly read byte; whole bytes already held stay.
inline void JpgAlignBits(JpgDecodeState* s) { s->bitCount -= s->bitCount % 8; }

// Segment bytes are read raw (no unstuffing). After a marker code the bit buffer holds no whole
// byte, but any that it does hold come first.
inline int32_t JpgSegmentByte(JpgDecodeState* s, uint32_t* byte) {
  if (s->bitCount >= 8) return JpgTakeBits(s, 8, byte);
  s->bitCount = 0;
  return JpgNextByte(byte);
}

inline int32_t JpgSegmentWord(JpgDecodeState* s, uint32_t* word) {
  uint32_t hi, lo;
  if (int32_t e = JpgSegmentByte(s, &hi)) return e;
  if (int32_t e = JpgSegmentByte(s, &lo)) return e;
  *word = (hi << 8) | lo;
  return kJpgOk;
}

}  // namespace norvex
