// The MCU loop of a baseline scan. kFast fills the bit buffer ahead of need from the bytes in hand
// and takes shortcuts for sparse blocks; it reads the same bits, fails at the same places and
// stores the same samples as the plain form (kFast = false), which follows the reader a byte at a time.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "codec/color/jpeg_input.h"
#include "codec/color/jpeg_scan.h"
#include "codec/color/jpeg_tables.h"

namespace norvex {

struct JpgScanTables {
  const JpgHuffmanTable* dc[4];
  const JpgHuffmanTable* ac[4];
  int32_t dcLongest[4];
};

int32_t JpgFlatBlockValue(int32_t dc);

namespace scan_detail {

// Tops the bit buffer up to more than 56 bits from the bytes already in hand, stopping before a
// marker, a lone FF at the end, or the end. It never reads the file and never fails.
inline void BulkFill(JpgDecodeState* s) {
  if (s->markerLoaded) return;
  JpgInputState& in = JpgInput;
  const uint8_t* p = in.cursor;
  const uint8_t* const e = in.end;
  uint64_t buf = s->bitBuffer;
  int32_t n = s->bitCount;
  while (n <= 56 && p < e) {
    const uint32_t b = *p;
    if (b == 0xFF) {
      if (p + 1 >= e || p[1] != 0) break;
      p += 2;
    } else {
      ++p;
    }
    buf = (buf << 8) | b;
    n += 8;
  }
  in.cursor = p;
  s->bitBuffer = buf;
  s->bitCount = n;
}

// One Huffman symbol; bound is the longest code searched. Nonzero on a failed search or read.
template <bool kFast>
inline int32_t DecodeSymbol(JpgDecodeState* s, const JpgHuffmanTable& t, int32_t bound, uint32_t* sym) {
  if (kFast && s->bitCount < 16) BulkFill(s);
  uint32_t p;
  if (s->bitCount >= 8) {
    p = static_cast<uint32_t>((s->bitBuffer >> (s->bitCount - 8)) & 0xFF);
  } else if (int32_t e = JpgPeekBits8(s, &p)) {
    return e;
  }
  const int32_t n = t.lookNbits[p];
  if (n != 0) {
    s->bitCount -= n;
    *sym = t.lookSym[p];
    return kJpgOk;
  }
  s->bitCount -= 8;
  int32_t code = static_cast<int32_t>(p);
  int32_t l = 8;
  while (code > t.maxcode[l]) {
    if (l >= bound) return kJpgBadAc;
    uint32_t bit;
    if (int32_t e = JpgTakeBits(s, 1, &bit)) return e;
    code = code * 2 + static_cast<int32_t>(bit);
    ++l;
  }
  *sym = t.huffval[(t.valoffset[l] + code) & 0xFF];
  return kJpgOk;
}

// Takes size bits and applies EXTEND (size 1..11).
inline int32_t TakeExtended(JpgDecodeState* s, uint32_t size, int32_t* value) {
  uint32_t v;
  if (int32_t e = JpgTakeBits(s, static_cast<int32_t>(size), &v)) return e;
  int32_t x = static_cast<int32_t>(v);
  if (x <= ExtendMask[size - 1]) x -= ExtendMask[size];
  *value = x;
  return kJpgOk;
}

// The 32-bit product; corrupt data can overflow it, and it wraps as the inverse DCT's sums do.
inline int32_t Dequantise(int32_t c, uint32_t q) {
  return static_cast<int32_t>(static_cast<uint32_t>(c) * q);
}

inline uint8_t ClampSample(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// Decodes, transforms and stores one block at out (rows stride bytes apart).
template <bool kFast>
inline int32_t DecodeBlock(JpgDecodeState* s, const JpgScanTables& scan, uint32_t c, uint8_t* out,
                           uint32_t stride) {
  int32_t* coef = s->coef;
  std::memset(coef, 0, sizeof s->coef);
  const uint8_t* q = s->quant[s->quantId[c] & 3];

  // DC difference.
  uint32_t sym;
  if (DecodeSymbol<kFast>(s, *scan.dc[c], scan.dcLongest[c], &sym) != kJpgOk) return kJpgBadDc;
  if (sym > 11) return kJpgBadDc;
  int32_t diff = 0;
  if (sym != 0 && TakeExtended(s, sym, &diff) != kJpgOk) return kJpgBadDc;
  // Wraps like the 32-bit register it models; only corrupt data gets near the limits.
  s->dcPred[c] = static_cast<int32_t>(static_cast<uint32_t>(s->dcPred[c]) + static_cast<uint32_t>(diff));
  coef[0] = s->dcPred[c];

  // AC coefficients, dequantised as they are stored (zeros stay zero).
  const JpgHuffmanTable& ac = *scan.ac[c];
  bool acSeen = false;
  for (int32_t k = 1; k <= 63;) {
    if (DecodeSymbol<kFast>(s, ac, 16, &sym) != kJpgOk) return kJpgBadAc;
    const uint32_t r = sym >> 4, size = sym & 15;
    if (size == 0) {
      if (r == 0) break;
      k += 16;
      continue;
    }
    k += static_cast<int32_t>(r);
    if (k > 63 || size > 11) return kJpgBadAc;
    int32_t v;
    if (TakeExtended(s, size, &v) != kJpgOk) return kJpgBadAc;
    const int32_t z = ZigzagOrder[k];
    coef[z] = Dequantise(v, q[z]);
    acSeen = true;
    ++k;
  }
  coef[0] = Dequantise(coef[0], q[0]);

  if (kFast && !acSeen) {
    const uint8_t flat = ClampSample(JpgFlatBlockValue(coef[0]));
    for (size_t i = 0; i < 8; ++i) std::memset(out + i * stride, flat, 8);
    return kJpgOk;
  }
  int32_t block[64];
  InverseDct8x8(coef, block);
  for (size_t i = 0; i < 8; ++i) {
    uint8_t* row = out + i * stride;
    for (int j = 0; j < 8; ++j) row[j] = ClampSample(block[8 * i + j]);
  }
  return kJpgOk;
}

}  // namespace scan_detail

template <bool kFast>
int32_t JpgDecodeMcus(JpgDecodeState* s, const JpgScanTables& scan) {
  using namespace scan_detail;
  const uint32_t first = s->firstId, ns = s->componentCount;
  uint8_t* rowStart[4] = {};
  for (uint32_t c = first; c < first + ns; ++c) rowStart[c] = s->plane[c];
  uint32_t mcuCounter = 0;
  for (uint32_t my = 0; my < s->mcuRows; ++my) {
    uint8_t* blockRow[4][2] = {};
    for (uint32_t c = first; c < first + ns; ++c) {
      blockRow[c][0] = rowStart[c];
      blockRow[c][1] = rowStart[c] + size_t{8} * s->stride[c];
    }
    for (uint32_t mx = 0; mx < s->mcuCols; ++mx) {
      for (uint32_t c = first; c < first + ns; ++c) {
        const uint32_t stride = s->stride[c];
        for (uint32_t v = 0; v < s->vFactor[c]; ++v) {
          for (uint32_t h = 0; h < s->hFactor[c]; ++h) {
            if (int32_t e = DecodeBlock<kFast>(s, scan, c, blockRow[c][v], stride)) return e;
            blockRow[c][v] += 8;
          }
        }
      }
      // Restart point.
      ++mcuCounter;
      if (s->restartInterval != 0 && mcuCounter == s->restartInterval) {
        mcuCounter = 0;
        JpgAlignBits(s);
        uint32_t p;
        if (int32_t e = JpgPeekBits8(s, &p)) return e;
        if (p == 0xFF) {
          uint32_t code;
          JpgTakeBits(s, 8, &code);
          if (int32_t e = JpgPeekBits8(s, &code)) return e;
          if ((code & 0xF8) != 0xD0) return kJpgMarkerNext;
          JpgTakeBits(s, 8, &code);
          for (uint32_t c = first; c < first + ns; ++c) s->dcPred[c] = 0;
          // The marker is used up: filling ahead is safe again.
          s->markerLoaded = false;
        }
      }
    }
    for (uint32_t c = first; c < first + ns; ++c) rowStart[c] += size_t{s->vFactor[c]} * 8 * s->stride[c];
  }
  JpgAlignBits(s);
  return kJpgOk;
}

}  // namespace norvex
