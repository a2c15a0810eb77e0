// The MCU loop of a baseline scan. kFast fills the bit buffer ahead of need from the bytes in hand
// and takes shortcuts for sparse blocks; it reads the same bits, fails at the same places and
// stores the same samples as the plain form (kFast = false), which follows the reader a byte at a time.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "codec/color/jpeg/jpeg_input.h"
#include "codec/color/jpeg/jpeg_scan.h"
#include "codec/core/jpeg_tables.h"

namespace norvex {

// Look-ahead of a Huffman table over the next kJpgLookBits bits, derived from its decoding form by the
// same search: the code those bits begin, and with it the coefficient when its value bits fit too.
constexpr int32_t kJpgLookBits = 10;
struct JpgFastEntry {
  int16_t value;     // the extended value (full entries with a size)
  uint8_t bits;      // bits of a full entry: code and value; 0 when not full
  uint8_t codeBits;  // bits of the code; 0 when the code is longer than the look-ahead (or none)
  uint8_t symbol;
  uint8_t pad[3];
};
struct JpgFastTable {
  JpgFastEntry entry[1 << kJpgLookBits];
};
void BuildJpgFastTable(const JpgHuffmanTable& table, int32_t bound, bool dc, JpgFastTable* fast);

struct JpgScanTables {
  const JpgHuffmanTable* dc[4];
  const JpgHuffmanTable* ac[4];
  int32_t dcLongest[4];
  const JpgFastTable* dcFast[4];
  const JpgFastTable* acFast[4];
};

int32_t JpgFlatBlockValue(int32_t dc);

namespace scan_detail {

// Tops the bit buffer up to more than 56 bits from the bytes already in hand, stopping before a
// marker, a lone FF at the end, or the end. It never reads the file and never fails.
inline void BulkFill(const JpgDecodeState* s, uint64_t& buf, int32_t& n) {
  if (s->markerLoaded) return;
  JpgInputState& in = JpgInput;
  const uint8_t* p = in.cursor;
  const uint8_t* const e = in.end;
  // As many whole bytes as fit, in one load, when none of them is FF (the test may see an FF that is
  // not there, never miss one; the byte loop then takes over).
  if (n <= 56 && p + 8 <= e) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    w = __builtin_bswap64(w);
    const int32_t k = (64 - n) >> 3;
    const uint64_t t = ~w;
    const uint64_t ff = (t - 0x0101010101010101ull) & ~t & 0x8080808080808080ull;
    const uint64_t top = k == 8 ? ~uint64_t{0} : ~(~uint64_t{0} >> (8 * k));
    if ((ff & top) == 0) {
      buf = k == 8 ? w : (buf << (8 * k)) | (w >> (64 - 8 * k));
      n += 8 * k;
      p += k;
    }
  }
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
}

inline void BulkFill(JpgDecodeState* s) { BulkFill(s, s->bitBuffer, s->bitCount); }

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

// The plain steps for the fast form, kept out of its loop.
template <bool kFast>
inline int32_t DecodeSymbol(JpgDecodeState* s, const JpgHuffmanTable& t, int32_t bound, uint32_t* sym);
inline int32_t TakeExtended(JpgDecodeState* s, uint32_t size, int32_t* value);
[[gnu::noinline]] inline int32_t SlowSymbol(JpgDecodeState* s, const JpgHuffmanTable& t, int32_t bound, uint32_t* sym) {
  return DecodeSymbol<true>(s, t, bound, sym);
}
[[gnu::noinline]] inline int32_t SlowExtended(JpgDecodeState* s, uint32_t size, int32_t* value) {
  return TakeExtended(s, size, value);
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
inline int32_t Dequantise(int32_t c, uint32_t q) { return static_cast<int32_t>(static_cast<uint32_t>(c) * q); }

inline uint8_t ClampSample(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// Inverse transform, clamp and store of one block.
inline void StoreBlock(const int32_t* coef, uint8_t* out, uint32_t stride) {
  int32_t block[64];
  InverseDct8x8(coef, block);
  for (size_t i = 0; i < 8; ++i) {
    uint8_t* row = out + i * stride;
    for (int j = 0; j < 8; ++j) row[j] = ClampSample(block[8 * i + j]);
  }
}

// Decodes, transforms and stores one block at out (rows stride bytes apart): the plain form.
inline int32_t DecodeBlockPlain(JpgDecodeState* s, const JpgScanTables& scan, uint32_t c, uint8_t* out,
                                uint32_t stride) {
  int32_t* coef = s->coef;
  std::memset(coef, 0, sizeof s->coef);
  const uint8_t* q = s->quant[s->quantId[c] & 3];

  // DC difference.
  uint32_t sym;
  if (DecodeSymbol<false>(s, *scan.dc[c], scan.dcLongest[c], &sym) != kJpgOk) return kJpgBadDc;
  if (sym > 11) return kJpgBadDc;
  int32_t diff = 0;
  if (sym != 0 && TakeExtended(s, sym, &diff) != kJpgOk) return kJpgBadDc;
  // Wraps like the 32-bit register it models; only corrupt data gets near the limits.
  s->dcPred[c] = static_cast<int32_t>(static_cast<uint32_t>(s->dcPred[c]) + static_cast<uint32_t>(diff));
  coef[0] = s->dcPred[c];

  // AC coefficients, dequantised as they are stored (zeros stay zero).
  const JpgHuffmanTable& ac = *scan.ac[c];
  for (int32_t k = 1; k <= 63;) {
    if (DecodeSymbol<false>(s, ac, 16, &sym) != kJpgOk) return kJpgBadAc;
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
    ++k;
  }
  coef[0] = Dequantise(coef[0], q[0]);
  StoreBlock(coef, out, stride);
  return kJpgOk;
}

// The fast form: the bit buffer in registers, filled ahead, codes and values through the
// look-ahead; wherever that cannot decide (few bits in hand, long codes) the plain steps run on the
// same state. DC-only blocks skip the transform.
inline int32_t DecodeBlockFast(JpgDecodeState* s, const JpgScanTables& scan, uint32_t c, uint8_t* out,
                               uint32_t stride) {
  int32_t* coef = s->coef;
  std::memset(coef, 0, sizeof s->coef);
  const uint8_t* q = s->quant[s->quantId[c] & 3];
  uint64_t buf = s->bitBuffer;
  int32_t cnt = s->bitCount;
  auto save = [&] {
    s->bitBuffer = buf;
    s->bitCount = cnt;
  };
  auto load = [&] {
    buf = s->bitBuffer;
    cnt = s->bitCount;
  };
  auto take = [&](uint32_t n) {  // n <= cnt
    cnt -= static_cast<int32_t>(n);
    return static_cast<uint32_t>((buf >> cnt) & ((uint64_t{1} << n) - 1));
  };
  auto extend = [](uint32_t v, uint32_t size) {
    int32_t x = static_cast<int32_t>(v);
    if (x <= ExtendMask[size - 1]) x -= ExtendMask[size];
    return x;
  };

  // DC difference.
  if (cnt < 16) BulkFill(s, buf, cnt);
  int32_t diff = 0;
  bool done = false;
  if (cnt >= 16) {
    const JpgFastEntry& e = scan.dcFast[c]->entry[(buf >> (cnt - kJpgLookBits)) & ((1 << kJpgLookBits) - 1)];
    if (e.bits != 0) {
      cnt -= e.bits;
      diff = e.value;
      done = true;
    } else if (e.codeBits != 0) {
      cnt -= e.codeBits;
      const uint32_t size = e.symbol;
      if (size > 11) return kJpgBadDc;
      if (static_cast<int32_t>(size) <= cnt) {
        diff = extend(take(size), size);
      } else {
        save();
        if (SlowExtended(s, size, &diff) != kJpgOk) return kJpgBadDc;
        load();
      }
      done = true;
    }
  }
  if (!done) {
    save();
    uint32_t sym;
    if (SlowSymbol(s, *scan.dc[c], scan.dcLongest[c], &sym) != kJpgOk) return kJpgBadDc;
    if (sym > 11) return kJpgBadDc;
    if (sym != 0 && SlowExtended(s, sym, &diff) != kJpgOk) return kJpgBadDc;
    load();
  }
  s->dcPred[c] = static_cast<int32_t>(static_cast<uint32_t>(s->dcPred[c]) + static_cast<uint32_t>(diff));
  coef[0] = Dequantise(s->dcPred[c], q[0]);

  // AC coefficients.
  const JpgFastEntry* fast = scan.acFast[c]->entry;
  bool acSeen = false;
  for (int32_t k = 1; k <= 63;) {
    if (cnt < 16) BulkFill(s, buf, cnt);
    uint32_t r, size;
    int32_t v;
    if (cnt >= 16) {
      const JpgFastEntry& e = fast[(buf >> (cnt - kJpgLookBits)) & ((1 << kJpgLookBits) - 1)];
      if (e.bits != 0) {
        cnt -= e.bits;
        r = e.symbol >> 4;
        size = e.symbol & 15;
        if (size == 0) {
          if (r == 0) break;
          k += 16;
          continue;
        }
        k += static_cast<int32_t>(r);
        if (k > 63) return kJpgBadAc;
        const int32_t z = ZigzagOrder[k];
        coef[z] = Dequantise(e.value, q[z]);
        acSeen = true;
        ++k;
        continue;
      }
      if (e.codeBits != 0) {  // a size whose value bits run past the look-ahead
        cnt -= e.codeBits;
        r = e.symbol >> 4;
        size = e.symbol & 15;
        k += static_cast<int32_t>(r);
        if (k > 63 || size > 11) return kJpgBadAc;
        if (static_cast<int32_t>(size) <= cnt) {
          v = extend(take(size), size);
        } else {
          save();
          if (SlowExtended(s, size, &v) != kJpgOk) return kJpgBadAc;
          load();
        }
        const int32_t z = ZigzagOrder[k];
        coef[z] = Dequantise(v, q[z]);
        acSeen = true;
        ++k;
        continue;
      }
    }
    save();
    uint32_t sym;
    if (SlowSymbol(s, *scan.ac[c], 16, &sym) != kJpgOk) return kJpgBadAc;
    r = sym >> 4;
    size = sym & 15;
    if (size == 0) {
      load();
      if (r == 0) break;
      k += 16;
      continue;
    }
    k += static_cast<int32_t>(r);
    if (k > 63 || size > 11) return kJpgBadAc;
    if (SlowExtended(s, size, &v) != kJpgOk) return kJpgBadAc;
    load();
    const int32_t z = ZigzagOrder[k];
    coef[z] = Dequantise(v, q[z]);
    acSeen = true;
    ++k;
  }
  save();

  if (!acSeen) {
    const uint8_t flat = ClampSample(JpgFlatBlockValue(coef[0]));
    for (size_t i = 0; i < 8; ++i) std::memset(out + i * stride, flat, 8);
    return kJpgOk;
  }
  StoreBlock(coef, out, stride);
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
            const int32_t e = kFast ? DecodeBlockFast(s, scan, c, blockRow[c][v], stride)
                                    : DecodeBlockPlain(s, scan, c, blockRow[c][v], stride);
            if (e != kJpgOk) return e;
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
