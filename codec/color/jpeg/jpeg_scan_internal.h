// The MCU loop of a baseline scan. kFast fills the bit buffer ahead of need from the bytes in hand
// and takes shortcuts for sparse blocks; it reads the same bits, fails at the same places and
// stores the same samples as the plain form (kFast = false), which follows the reader a byte at a time.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "codec/color/jpeg/jpeg_input.h"
#include "codec/color/jpeg/jpeg_scan.h"
#include "codec/core/block_store.h"
#include "codec/core/huffman_fast.h"
#include "codec/core/inverse_dct.h"
#include "codec/core/jpeg_tables.h"

namespace norvex {

struct JpgScanTables {
  const JpgHuffmanTable* dc[4];
  const JpgHuffmanTable* ac[4];
  int32_t dcLongest[4];
  WindowTable dcWindow[4];  // the fast form's tables
  WindowTable acWindow[4];
};

// The look-ahead and code tables of one decoding table for the fast form.
WindowTable JpgWindowTable(const JpgHuffmanTable& table, const HuffmanLookEntry* look, int32_t longest);

int32_t JpgFlatBlockValue(int32_t dc);

namespace scan_detail {

// One Huffman symbol; bound is the longest code searched. Nonzero on a failed search or read.
inline int32_t DecodeSymbol(JpgDecodeState* s, const JpgHuffmanTable& t, int32_t bound, uint32_t* sym) {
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
inline int32_t Dequantise(int32_t c, uint32_t q) { return static_cast<int32_t>(static_cast<uint32_t>(c) * q); }

inline uint8_t ClampSample(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// Inverse transform, clamp and store of one block.
inline void StoreBlock(const int32_t* coef, uint8_t* out, uint32_t stride) {
  int32_t block[64];
  InverseDct8x8(coef, block);
  StoreBlock8x8(block, out, stride);
}

// Decodes, transforms and stores one block at out (rows stride bytes apart): the plain form.
inline int32_t DecodeBlockPlain(JpgDecodeState* s, const JpgScanTables& scan, uint32_t c, uint8_t* out,
                                uint32_t stride) {
  int32_t* coef = s->coef;
  std::memset(coef, 0, sizeof s->coef);
  const uint8_t* q = s->quant[s->quantId[c] & 3];

  // DC difference.
  uint32_t sym;
  if (DecodeSymbol(s, *scan.dc[c], scan.dcLongest[c], &sym) != kJpgOk) return kJpgBadDc;
  if (sym > 11) return kJpgBadDc;
  int32_t diff = 0;
  if (sym != 0 && TakeExtended(s, sym, &diff) != kJpgOk) return kJpgBadDc;
  // Wraps like the 32-bit register it models; only corrupt data gets near the limits.
  s->dcPred[c] = static_cast<int32_t>(static_cast<uint32_t>(s->dcPred[c]) + static_cast<uint32_t>(diff));
  coef[0] = s->dcPred[c];

  // AC coefficients, dequantised as they are stored (zeros stay zero).
  const JpgHuffmanTable& ac = *scan.ac[c];
  for (int32_t k = 1; k <= 63;) {
    if (DecodeSymbol(s, ac, 16, &sym) != kJpgOk) return kJpgBadAc;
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

// Clears the coefficients up to zig-zag position last.
inline void ClearCoded(int32_t* coef, int32_t last) {
  for (int32_t k = 0; k <= last; ++k) coef[ZigzagOrder[k]] = 0;
}

// A decoded block of the fast form waiting for its inverse DCT.
struct PendingBlock {
  int32_t* coef = nullptr;
  uint8_t* out = nullptr;
  uint32_t stride = 0;
  int32_t last = 0;
};

// The fast form's window over the bytes in hand, and back: the plain reader takes any number of whole
// bytes held in its buffer, so handing the window back loses nothing.
inline bool LoadWindow(const JpgDecodeState* s, BitWindow* w) {
  if (s->markerLoaded) return false;  // the marker's bytes stay with the plain reader
  w->count = s->bitCount;
  w->bits = s->bitCount > 0 ? s->bitBuffer << (64 - s->bitCount) : 0;
  w->next = JpgInput.cursor;
  w->end = JpgInput.end;
  return true;
}

inline void SaveWindow(const BitWindow& w, JpgDecodeState* s) {
  s->bitCount = w.count;
  s->bitBuffer = w.count > 0 ? w.bits >> (64 - w.count) : 0;
  JpgInput.cursor = w.next;
}

}  // namespace scan_detail

template <bool kFast>
int32_t JpgDecodeMcus(JpgDecodeState* s, const JpgScanTables& scan) {
  using namespace scan_detail;
  const uint32_t first = s->firstId, ns = s->componentCount;
  uint8_t* rowStart[4] = {};
  // Quantisation factors in zig-zag order, for the fast form's coefficients.
  int32_t zigzagQuant[4][64];
  for (uint32_t c = first; c < first + ns; ++c) {
    rowStart[c] = s->plane[c];
    const uint8_t* q = s->quant[s->quantId[c] & 3];
    for (int k = 0; k < 64; ++k) zigzagQuant[c][k] = q[ZigzagOrder[k]];
  }
  const InverseDctStoreForm idctStore = InverseDctDsp.inverseDctStore8x8;
  const InverseDctPairStoreForm idctStorePair = InverseDctDsp.inverseDctStore8x8Pair;
  // The fast form's coefficients, kept clear between blocks: a decoded block waits in one buffer
  // until the next one is decoded into the other, and the two are transformed together.
  alignas(32) int32_t blocks[2][64] = {};
  int32_t* coef = blocks[0];
  PendingBlock pending;
  auto flush = [&] {
    if (pending.out == nullptr) return;
    idctStore(pending.coef, pending.out, pending.stride);
    ClearCoded(pending.coef, pending.last);
    pending.out = nullptr;
  };
  // Before a scan ends at a restart point: the MCUs up to this one are stored.
  auto stored = [s](uint32_t mcus) { s->mcusStored = std::max(s->mcusStored, mcus); };
  BitWindow w{};
  bool windowed = kFast && LoadWindow(s, &w);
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
        const int32_t* qz = zigzagQuant[c];
        for (uint32_t v = 0; v < s->vFactor[c]; ++v) {
          for (uint32_t h = 0; h < s->hFactor[c]; ++h) {
            uint8_t* out = blockRow[c][v];
            blockRow[c][v] += 8;
            int result = kWindowHandBack;
            int32_t diff = 0, last = 0;
            if (kFast && windowed) {
              result = WindowBlock<false>(w, scan.dcWindow[c], scan.acWindow[c], &diff, &last,
                                          [coef, qz](int32_t k, int32_t value) {
                                            coef[ZigzagOrder[k]] = Dequantise(value, static_cast<uint32_t>(qz[k]));
                                          });
            }
            if (result == kWindowHandBack) {
              if (kFast) {
                if (windowed) SaveWindow(w, s);
                ++s->plainBlocks;
              }
              if (int32_t e = DecodeBlockPlain(s, scan, c, out, stride)) {
                flush();
                return e;
              }
              if (kFast) {
                std::memset(coef, 0, 64 * sizeof(int32_t));
                windowed = LoadWindow(s, &w);
              }
              continue;
            }
            s->dcPred[c] = static_cast<int32_t>(static_cast<uint32_t>(s->dcPred[c]) + static_cast<uint32_t>(diff));
            const int32_t dc = Dequantise(s->dcPred[c], static_cast<uint32_t>(qz[0]));
            if (last == 0) {
              const uint8_t flat = ClampSample(JpgFlatBlockValue(dc));
              for (size_t i = 0; i < 8; ++i) std::memset(out + i * stride, flat, 8);
              continue;
            }
            coef[0] = dc;
            if (pending.out == nullptr) {
              pending = {coef, out, stride, last};
              coef = coef == blocks[0] ? blocks[1] : blocks[0];
            } else {
              idctStorePair(pending.coef, pending.out, pending.stride, coef, out, stride);
              ClearCoded(pending.coef, pending.last);
              ClearCoded(coef, last);
              pending.out = nullptr;
            }
          }
        }
      }
      // Restart point.
      ++mcuCounter;
      if (s->restartInterval != 0 && mcuCounter == s->restartInterval) {
        mcuCounter = 0;
        stored(my * s->mcuCols + mx + 1);
        if (kFast && windowed) SaveWindow(w, s);
        JpgAlignBits(s);
        uint32_t p;
        if (int32_t e = JpgPeekBits8(s, &p)) {
          flush();
          return e;
        }
        if (p == 0xFF) {
          uint32_t code;
          JpgTakeBits(s, 8, &code);
          if (int32_t e = JpgPeekBits8(s, &code)) {
            flush();
            return e;
          }
          if ((code & 0xF8) != 0xD0) {
            flush();
            return kJpgMarkerNext;
          }
          JpgTakeBits(s, 8, &code);
          for (uint32_t c = first; c < first + ns; ++c) s->dcPred[c] = 0;
          // The marker is used up: filling ahead is safe again.
          s->markerLoaded = false;
        }
        if (kFast) windowed = LoadWindow(s, &w);
      }
    }
    for (uint32_t c = first; c < first + ns; ++c) rowStart[c] += size_t{s->vFactor[c]} * 8 * s->stride[c];
  }
  flush();
  stored(s->mcuRows * s->mcuCols);
  if (kFast && windowed) SaveWindow(w, s);
  JpgAlignBits(s);
  return kJpgOk;
}

}  // namespace norvex
