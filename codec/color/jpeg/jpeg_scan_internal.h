// The MCU loop of a baseline scan. The fast form fills the bit buffer ahead of need from the bytes in
// hand and takes shortcuts for sparse blocks; it reads the same bits, fails at the same places and
// stores the same samples as the plain form, which follows the reader a byte at a time.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "codec/color/convert/yuv_rows.h"
#include "codec/color/jpeg/coefficient_clear.h"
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
  const HuffmanAcPair* acPairs[4];
  const HuffmanDcEndEntry* dcEnd[4];  // of each component's DC and AC tables
};

// The look-ahead and code tables of one decoding table for the fast form.
WindowTable JpgWindowTable(const JpgHuffmanTable& table, const HuffmanLookEntry* look, int32_t longest);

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

// A zig-zag position's quantisation factor and natural index, for the one multiply and store of a
// coefficient.
struct ZigzagPlace {
  uint32_t quant;
  uint32_t natural;
};

// One block of an MCU for the fast form.
struct McuBlock {
  const HuffmanDcEndEntry* dcEnd;
  const HuffmanLookEntry* dcLook;
  const HuffmanAcPair* acPairs;
  const WindowTable* dc;
  const WindowTable* ac;
  const ZigzagPlace* places;  // for each zig-zag position
  uint32_t component;
  uint32_t offset;  // from the component's corner of the MCU
};

// The sampling patterns decoded have at most 8 blocks an MCU (2x2 or 4x1 luma, 1x2 or 2x1 chroma).
constexpr uint32_t kMaxMcuBlocks = 8;
constexpr uint32_t kMaxGroupBlocks = 16;                 // blocks of the MCUs decoded in one call
constexpr int32_t kPlainStored = -1;                     // last[] of a block that the plain form decoded and stored
constexpr size_t kPrefetchAhead = 512;                   // bytes of a plane row fetched ahead of the blocks stored
constexpr uint64_t kPrefetchPixels = uint64_t{1} << 20;  // pictures from this size on

// The window's refill for the scan: false too where it leaves fewer than two bytes in hand, in front
// of no marker. So, from one refill to the next, the plain reader has every bit the window holds and at
// least eight more (a marker's bytes are bits to it): a look-up may go on down to kHuffmanLookBits bits
// and the plain reader reads each symbol where the window does, its eight-bit peek included.
[[gnu::always_inline]] inline bool ScanReady(WindowRegs& r, const uint8_t* end) { return RegsReady<2>(r, end); }

// The AC coefficients of one block through the window registers (as WindowBlock's loop), dequantised
// at their natural places in coef. k: the zig-zag position of the next coefficient, on return one past
// every position coded (also when the block is handed back: false).
[[gnu::always_inline]] inline bool RegsAc(WindowRegs& r, const uint8_t* end, const McuBlock& b, int32_t* coef,
                                          int32_t& k) {
  const HuffmanAcPair* const look = b.acPairs;
  const ZigzagPlace* const places = b.places;
  // Coefficient value at zig-zag position z, dequantised.
  auto put = [coef, places](int32_t z, int32_t value) { coef[places[z].natural] = Dequantise(value, places[z].quant); };
  for (;;) {
    // A look-up needs only its own bits in the window; a symbol it does not resolve, up to
    // kWindowSymbolBits (below).
    if (r.count < kHuffmanLookBits && !ScanReady(r, end)) return false;
    const HuffmanAcPair* const entry = &look[r.bits >> (64 - kHuffmanLookBits)];
    if (entry->value1 != 0) {  // one or two coefficients: the common case
      const int32_t k1 = k + entry->run;
      const int32_t kn = k1 + entry->next;
      if (kn < 64) {
        r.bits <<= entry->length;
        r.count -= entry->length;
        // The second first: for one coefficient it is a zero at the first's place.
        put(kn - 1, entry->value2);
        put(k1, entry->value1);
        k = kn;
        continue;
      }
    }
    const HuffmanAcPair e = *entry;
    if (e.value1 != 0) {
      const int32_t k1 = k + e.run;
      const int32_t kn = k1 + e.next;
      // Near the end of the block: the symbols one by one.
      if (k1 > 63) return false;
      put(k1, e.value1);
      k = k1 + 1;
      if (kn == 64 && e.next != kAcPairOne && e.next != kAcPairEnd) {  // a second coefficient, at the last place
        put(63, e.value2);
        r.bits <<= e.length;
        r.count -= e.length;
        k = 64;
        break;
      }
      const int32_t taken = e.next == kAcPairEnd && k1 < 63 ? e.length : e.length1;
      r.bits <<= taken;
      r.count -= taken;
      if (k > 63 || e.next == kAcPairEnd) break;
      continue;
    }
    // The refill keeps the bits looked up.
    if (r.count < kWindowSymbolBits && !ScanReady(r, end)) return false;
    uint32_t symbol;
    int32_t v;
    const HuffmanLookEntry single{0, e.length, e.run};
    if (!RegsSymbol(r, single, *b.ac, true, &symbol, &v)) return false;
    const int32_t run = static_cast<int32_t>(symbol >> 4);
    if ((symbol & 15) != 0) {
      k += run;
      if (k > 63) return false;
      put(k, v);
      if (++k > 63) break;
    } else if (run == 0) {
      break;
    } else if ((k += 16) > 63) {  // sixteen zeros
      break;
    }
  }
  return r.count >= 0;
}

// Decodes blocks from..n-1 of one or more MCUs through the window: the coefficients of block i dequantised at
// their natural places in coef + 64 i (the DC term included), last[i] = a zig-zag position at or past
// the last one coded (0: none; a block whose run of zeros ends it may count as coded, which costs only
// the shortcut for flat blocks), the DC predictors updated. Returns the first block handed back (n
// when none); the window is then at that block's start and its coefficients are clear again.
[[gnu::noinline]] inline uint32_t DecodeMcuWindowed(BitWindow& window, const McuBlock* blocks, uint32_t from,
                                                    uint32_t n, int32_t* coef, int32_t* last, int32_t* dcPred) {
  WindowRegs r{window.bits, window.count, window.next};
  const uint8_t* const end = window.end;
  // ScanReady's bound from the start on (it would refuse such a window).
  if (end - r.next < 2) return from;
  uint32_t i = from;
  for (; i < n; ++i) {
    const McuBlock& b = blocks[i];
    int32_t* const c = coef + 64 * i;
    const WindowRegs start = r;
    // The DC difference.
    if (r.count < kWindowSymbolBits && !ScanReady(r, end)) break;
    const HuffmanDcEndEntry d = b.dcEnd[r.bits >> (64 - kHuffmanLookBits)];
    int32_t dc = d.diff;
    int32_t k = 1;
    bool decoded = true;
    if (d.tail != 0 && r.count >= kHuffmanLookBits + d.length - d.tail) {
      // The DC alone: its end of block as the AC loop's first look-up (no refill due) would take it.
      r.bits <<= d.length;
      r.count -= d.length;
    } else {
      if (d.length != 0) {
        const int32_t n = d.length - d.tail;
        r.bits <<= n;
        r.count -= n;
      } else if (!RegsDcDifference(r, b.dcLook, *b.dc, &dc)) {
        r = start;
        break;
      }
      decoded = RegsAc(r, end, b, c, k);
    }
    const int32_t top = std::min(k - 1, 63);
    if (!decoded) {
      ClearCoded(c, top);
      r = start;
      break;
    }
    int32_t& pred = dcPred[b.component];
    pred = static_cast<int32_t>(static_cast<uint32_t>(pred) + static_cast<uint32_t>(dc));
    c[0] = Dequantise(pred, b.places[0].quant);
    last[i] = top;
  }
  window.bits = r.bits;
  window.count = r.count;
  window.next = r.next;
  return i;
}

// The blocks of the fast form that wait for their inverse DCT: each with the next one of its kind, two
// at a time; blocks coded only within their 4 x 4 corner go with each other.
struct PendingBlocks {
  struct Waiting {
    int32_t* coef = nullptr;
    uint8_t* out = nullptr;
    uint32_t stride = 0;
    int32_t last = 0;
  };
  InverseDctStoreForm store;
  InverseDctPairStoreForm storePair;
  InverseDctPairStoreForm storeCornerPair;
  ClearBlockForm clear;
  Waiting full, corner;

  // Transforms block coef (coded up to zig-zag position last) into out, or keeps it for the next one;
  // the coefficients are cleared once transformed.
  void Add(int32_t* c, int32_t l, uint8_t* o, uint32_t st) {
    if (l == 0) {
      const uint8_t flat = ClampSample(JpgFlatBlockValue(c[0]));
      c[0] = 0;
      for (size_t i = 0; i < 8; ++i) std::memset(o + i * st, flat, 8);
      return;
    }
    const bool inCorner = l <= kCornerLast;
    Waiting& w = inCorner ? corner : full;
    if (w.out == nullptr) {
      w = {c, o, st, l};
      return;
    }
    (inCorner ? storeCornerPair : storePair)(w.coef, w.out, w.stride, c, o, st);
    clear(w.coef, w.last);
    clear(c, l);
    w = {};
  }

  // The waiting blocks whose coefficients lie in [from, to) (all by default) transformed.
  void Flush(const int32_t* from = nullptr, const int32_t* to = nullptr) {
    for (Waiting* w : {&full, &corner}) {
      if (w->out == nullptr || (from != nullptr && (w->coef < from || w->coef >= to))) continue;
      store(w->coef, w->out, w->stride);
      clear(w->coef, w->last);
      *w = {};
    }
  }
};

// After the MCUs up to mcus: reads a restart marker where one is due. kJpgOk to go on (the marker
// read, or none there), kJpgMarkerNext at another marker, or the input's error.
inline int32_t ReadRestartPoint(JpgDecodeState* s) {
  JpgAlignBits(s);
  uint32_t p;
  if (int32_t e = JpgPeekBits8(s, &p)) return e;
  if (p != 0xFF) return kJpgOk;
  uint32_t code;
  JpgTakeBits(s, 8, &code);
  if (int32_t e = JpgPeekBits8(s, &code)) return e;
  if ((code & 0xF8) != 0xD0) return kJpgMarkerNext;
  JpgTakeBits(s, 8, &code);
  for (uint32_t c = s->firstId; c < s->firstId + s->componentCount; ++c) s->dcPred[c] = 0;
  // The marker is used up: filling ahead is safe again.
  s->markerLoaded = false;
  return kJpgOk;
}

// The chroma band's first mcus MCUs of MCU row my reduced into the chroma planes (see
// JpgDecodeState::reducedChroma).
inline void ReduceChromaRow(const JpgDecodeState* s, uint32_t my, uint32_t mcus) {
  const size_t bs = s->bandStride;
  for (uint32_t c = s->firstId + 1; c < s->firstId + 3u; ++c) {
    const size_t stride = s->stride[c];
    uint8_t* out = s->plane[c] + size_t{4} * my * stride;
    for (size_t k = 0; k < 4; ++k, out += stride) {
      const uint8_t* even = s->band[c] + 2 * k * bs;
      if (s->kind == 1) {
        std::memcpy(out, even, size_t{8} * mcus);
      } else {
        Mean2x2Row(out, even, even + bs, size_t{8} * mcus);
      }
    }
  }
}

}  // namespace scan_detail

// The plain form: every block decoded, transformed and stored as it comes.
inline int32_t JpgDecodeMcusPlain(JpgDecodeState* s, const JpgScanTables& scan) {
  using namespace scan_detail;
  const uint32_t first = s->firstId, ns = s->componentCount;
  uint8_t* rowStart[4] = {};
  for (uint32_t c = first; c < first + ns; ++c) rowStart[c] = s->plane[c];
  uint32_t mcuCounter = 0;
  for (uint32_t my = 0; my < s->mcuRows; ++my) {
    uint8_t* corner[4] = {};
    for (uint32_t c = first; c < first + ns; ++c) corner[c] = rowStart[c];
    for (uint32_t mx = 0; mx < s->mcuCols; ++mx) {
      for (uint32_t c = first; c < first + ns; ++c) {
        const uint32_t stride = s->stride[c];
        for (uint32_t v = 0; v < s->vFactor[c]; ++v) {
          for (uint32_t h = 0; h < s->hFactor[c]; ++h) {
            if (int32_t e = DecodeBlockPlain(s, scan, c, corner[c] + size_t{8} * v * stride + 8 * h, stride)) return e;
          }
        }
        corner[c] += size_t{8} * s->hFactor[c];
      }
      if (s->restartInterval != 0 && ++mcuCounter == s->restartInterval) {
        mcuCounter = 0;
        s->mcusStored = std::max(s->mcusStored, my * s->mcuCols + mx + 1);
        if (int32_t e = ReadRestartPoint(s)) return e;
      }
    }
    for (uint32_t c = first; c < first + ns; ++c) rowStart[c] += size_t{s->vFactor[c]} * 8 * s->stride[c];
  }
  s->mcusStored = std::max(s->mcusStored, s->mcuRows * s->mcuCols);
  JpgAlignBits(s);
  return kJpgOk;
}

// The fast form: each MCU's blocks decoded through the window into coefficient buffers, then
// transformed two at a time; a block the window hands back is decoded and stored by the plain form.
inline int32_t JpgDecodeMcusFast(JpgDecodeState* s, const JpgScanTables& scan) {
  using namespace scan_detail;
  const uint32_t first = s->firstId, ns = s->componentCount;
  uint32_t nb = 0;
  for (uint32_t c = first; c < first + ns; ++c) nb += uint32_t{s->hFactor[c]} * s->vFactor[c];
  if (nb > kMaxMcuBlocks) return JpgDecodeMcusPlain(s, scan);
  uint8_t* rowStart[4] = {};
  uint32_t stride[4] = {};
  const bool reduced = s->reducedChroma;
  // For each zig-zag position: its natural index and quantisation factor.
  ZigzagPlace places[4][64];
  // MCUs are decoded a few at a time (one call for up to kMaxGroupBlocks blocks): the blocks of
  // MCU g of a group follow those of MCU g - 1, with their places g MCUs to the right.
  const uint32_t group = kMaxGroupBlocks / std::max(nb, 1u);  // no blocks: a scan before any frame
  McuBlock blocks[kMaxGroupBlocks];
  const uint32_t mcuBlocks = nb;
  nb = 0;
  for (uint32_t c = first; c < first + ns; ++c) {
    const bool banded = reduced && c != first;
    rowStart[c] = banded ? s->band[c] : s->plane[c];
    stride[c] = banded ? s->bandStride : s->stride[c];
    const uint8_t* q = s->quant[s->quantId[c] & 3];
    for (int k = 0; k < 64; ++k) places[c][k] = {q[ZigzagOrder[k]], static_cast<uint32_t>(ZigzagOrder[k])};
    for (uint32_t v = 0; v < s->vFactor[c]; ++v) {
      for (uint32_t h = 0; h < s->hFactor[c]; ++h) {
        blocks[nb++] = {scan.dcEnd[c],
                        scan.dcWindow[c].look,
                        scan.acPairs[c],
                        &scan.dcWindow[c],
                        &scan.acWindow[c],
                        places[c],
                        c,
                        8 * v * stride[c] + 8 * h};
      }
    }
  }
  for (uint32_t g = 1; g < group; ++g) {
    for (uint32_t j = 0; j < mcuBlocks; ++j) {
      McuBlock& b = blocks[g * mcuBlocks + j];
      b = blocks[j];
      b.offset += 8 * g * s->hFactor[b.component];
    }
  }
  // Coefficients, kept clear between blocks; the MCUs take the two halves in turn, so that a block
  // still waiting for its partner keeps its coefficients while the next MCU is decoded.
  alignas(64) int32_t coef[2][kMaxGroupBlocks][64] = {};
  int32_t last[kMaxGroupBlocks];
  PendingBlocks pending{InverseDctDsp.inverseDctStore8x8,
                        InverseDctDsp.inverseDctStore8x8Pair,
                        InverseDctDsp.inverseDctStore8x8PairCorner,
                        CoefficientClearDsp.clearBlock,
                        {},
                        {}};
  const bool prefetch = uint64_t{s->bufW} * s->bufH >= kPrefetchPixels;
  BitWindow w{};
  bool windowed = LoadWindow(s, &w);
  uint32_t mcuCounter = 0, half = 0;
  for (uint32_t my = 0; my < s->mcuRows; ++my) {
    uint8_t* corner[4] = {};
    for (uint32_t c = first; c < first + ns; ++c) corner[c] = rowStart[c];
    // The plane lines a little ahead of the stores, fetched for writing (one prefetch a line) where the
    // planes are too large to stay in cache from one picture to the next.
    size_t fetched[4] = {};
    for (uint32_t mx = 0; mx < s->mcuCols;) {
      for (uint32_t c = first; c < first + ns && prefetch; ++c) {
        if (reduced && c != first) continue;
        const size_t rowBytes = size_t{8} * s->hFactor[c] * s->mcuCols;
        const size_t want = std::min(rowBytes, size_t{8} * s->hFactor[c] * mx + kPrefetchAhead);
        for (; fetched[c] < want; fetched[c] += 64) {
          for (uint32_t r = 0; r < 8u * s->vFactor[c]; ++r)
            __builtin_prefetch(rowStart[c] + fetched[c] + r * stride[c], 1);
        }
      }
      // The MCUs of this call: as many as a group holds, within the row and up to the restart point.
      uint32_t mcus = std::min(group, s->mcuCols - mx);
      if (s->restartInterval != 0) mcus = std::min(mcus, s->restartInterval - mcuCounter);
      const uint32_t n = mcus * mcuBlocks;
      int32_t* const mcuCoef = coef[half][0];
      half ^= 1;
      // A block left waiting since before a run of flat blocks is in the half this group takes.
      pending.Flush(mcuCoef, mcuCoef + 64 * kMaxGroupBlocks);
      uint32_t i = 0;
      int32_t error = kJpgOk;
      while (i < n) {
        if (windowed) {
          i = DecodeMcuWindowed(w, blocks, i, n, mcuCoef, last, s->dcPred);
          if (i == n) break;
          SaveWindow(w, s);
        }
        ++s->plainBlocks;
        const McuBlock& b = blocks[i];
        last[i] = kPlainStored;
        error = DecodeBlockPlain(s, scan, b.component, corner[b.component] + b.offset, stride[b.component]);
        if (error != kJpgOk) break;
        windowed = LoadWindow(s, &w);
        ++i;
      }
      for (uint32_t j = 0; j < i; ++j) {
        if (last[j] == kPlainStored) continue;
        const McuBlock& b = blocks[j];
        pending.Add(mcuCoef + 64 * j, last[j], corner[b.component] + b.offset, stride[b.component]);
      }
      if (error != kJpgOk) {
        pending.Flush();
        return error;
      }
      for (uint32_t c = first; c < first + ns; ++c) corner[c] += size_t{8} * mcus * s->hFactor[c];
      mx += mcus;
      // Restart point.
      if (s->restartInterval != 0 && (mcuCounter += mcus) == s->restartInterval) {
        mcuCounter = 0;
        s->mcusStored = std::max(s->mcusStored, my * s->mcuCols + mx);
        if (windowed) SaveWindow(w, s);
        if (int32_t e = ReadRestartPoint(s)) {
          pending.Flush();
          if (reduced) ReduceChromaRow(s, my, mx);
          return e;
        }
        windowed = LoadWindow(s, &w);
      }
    }
    if (reduced) {
      pending.Flush();
      ReduceChromaRow(s, my, s->mcuCols);
    }
    for (uint32_t c = first; c < first + ns; ++c) {
      if (!reduced || c == first) rowStart[c] += size_t{s->vFactor[c]} * 8 * stride[c];
    }
  }
  pending.Flush();
  s->mcusStored = std::max(s->mcusStored, s->mcuRows * s->mcuCols);
  if (windowed) SaveWindow(w, s);
  JpgAlignBits(s);
  return kJpgOk;
}

}  // namespace norvex
