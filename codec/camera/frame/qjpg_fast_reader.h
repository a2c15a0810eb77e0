// The block decoders' fast reader: the shared window (huffman_fast.h) over the frame's payload and
// codes resolved through FrameFastTables. It decodes a whole block or hands it back (the end of the
// payload without a marker in front of it, a code it cannot resolve, a bad code or a run past the
// block), and the block is then decoded again by the byte-at-a-time reader (RefillBitBuffer, DecodeDC,
// DecodeAC), which stays the reference for every result. The byte-at-a-time reader fetches only the
// bytes its bits are asked for; ToExactReader works out from the window what it would hold at a block
// boundary, so both readers leave the same state behind.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/camera/frame/decoder_record.h"
#include "codec/camera/frame/qjpg_entropy.h"
#include "codec/core/huffman_fast.h"

namespace norvex {

// The window of the plain reader at a block boundary (nothing loaded beyond what it holds).
inline BitWindow FromExactReader(const QJPGDecoder* d) {
  BitWindow w;
  w.count = d->bitCount;
  w.bits = w.count > 0 ? static_cast<uint64_t>(d->bitBuffer) << (64 - w.count) : 0;
  w.lookCount = 8;
  w.next = d->payload + d->readPosition;
  w.end = d->payload + d->endPosition;
  return w;
}

// Writes the plain reader's state at this block boundary into the decoder. The plain reader fetches a
// byte only when a look-up finds fewer than 8 bits or value bits are missing, so it holds the bytes up
// to the last look-up's 8 bits or up to what has been taken, whichever reaches further; the rest of
// the window is handed back, stepping back over FF 00 pairs. A last look-up on fewer than 8 bits
// (the window ran on in front of a marker) made it fetch the marker: both of its bytes, and the end.
inline void ToExactReader(const BitWindow& w, QJPGDecoder* d) {
  if (w.lookCount < 8) {
    const uint32_t held = w.count > 0 ? static_cast<uint32_t>(w.bits >> (64 - w.count)) : 0;
    d->bitCount = w.count + 16;
    d->bitBuffer = (held << 16) | 0xFF00u | w.next[1];
    d->readPosition = d->endPosition;
    d->markerSeen = 1;
    return;
  }
  const int32_t ahead = w.lookCount - 8 < w.count ? w.lookCount - 8 : w.count;
  const int32_t excess = ahead & ~7;
  const int32_t held = w.count - excess;
  d->bitCount = held;
  d->bitBuffer = held > 0 ? static_cast<uint32_t>(w.bits >> (64 - held)) : 0;
  size_t p = static_cast<size_t>(w.next - d->payload);
  // Pairs the window loaded start at byte 1 or later: byte 0 is primed as data whatever follows.
  for (int32_t n = excess / 8; n > 0; --n) p -= (p >= 3 && d->payload[p - 1] == 0 && d->payload[p - 2] == 0xFF) ? 2 : 1;
  d->readPosition = p;
}

inline WindowTable FrameWindowTable(int index) {
  const HuffmanDecodeTable& t = FrameHuffmanTables[index];
  return {FrameFastTables[index],
          {t.lookNbits, t.lookSym, t.huffval, t.valoffset, t.maxcode},
          HuffmanMaxCodeLength[index >> 1][index & 1]};
}

// One block of an MCU for FrameDecodeMcu; Factor: the dequantisation factors' type.
template <typename Factor>
struct FrameMcuBlock {
  const WindowTable* dc;
  const FrameDcEntry* dcEntries;  // the DC table's with the AC table's end of block
  const WindowTable* ac;
  const HuffmanAcPair* pairs;
  const Factor* quant;  // the component's factors in zig-zag order
  uint32_t component;
};

// How the AC part of a block through FrameAcCoefficients ended.
enum FrameAcEnd : int { kFrameAcHandBack = -1, kFrameAcCoded = 0, kFrameAcDcOnly = 1 };

// The AC symbols of one block through the pairs (up to two a look-up), put(k, value) for each
// coefficient at zig-zag position k. look ends as the count at the look-up of the block's last symbol
// (set only where a block can end: a look-up whose pair stays within the block leaves it); last as a
// zig-zag position no coefficient after it was coded.
template <typename Put>
[[gnu::always_inline]] inline int FrameAcCoefficients(WindowRegs& r, int32_t& look, int32_t& last, const uint8_t* end,
                                                      const WindowTable& acTable, const HuffmanAcPair* pairs, Put put) {
  int32_t k = 1;
  last = 63;
  while (k < 64) {
    if (r.count < kWindowSymbolBits && !RegsReady(r, end)) return kFrameAcHandBack;
    const HuffmanAcPair e = pairs[r.bits >> (64 - kHuffmanLookBits)];
    if (e.value1 != 0) {
      const int32_t k1 = k + e.run;
      const int32_t kn = k1 + e.next;
      if (kn < 64) {  // one or two coefficients: the common case
        r.bits <<= e.length;
        r.count -= e.length;
        // The second first: for one coefficient it is a zero at the first's place.
        put(kn - 1, static_cast<int32_t>(e.value2));
        put(k1, static_cast<int32_t>(e.value1));
        k = kn;
        continue;
      }
      look = r.count;
      if (k1 > 63) return kFrameAcHandBack;
      put(k1, static_cast<int32_t>(e.value1));
      if (kn == 64 || (e.next == kAcPairEnd && k1 < 63)) {  // the block ends with the entry
        if (kn == 64 && e.next != kAcPairOne) put(63, static_cast<int32_t>(e.value2));
        r.bits <<= e.length;
        r.count -= e.length;
        look = r.count + (e.next == kAcPairOne ? e.length : e.length - e.length1);
        if (kn != 64) last = k1;
        return kFrameAcCoded;
      }
      // The first symbol alone.
      r.bits <<= e.length1;
      r.count -= e.length1;
      k = k1 + 1;
      continue;
    }
    // No value in the look-ahead: a longer code, a run of sixteen zeros or the end of block.
    look = r.count;
    uint32_t symbol;
    int32_t v;
    if (!RegsSymbol(r, acTable.look[r.bits >> (64 - kHuffmanLookBits)], acTable, true, &symbol, &v))
      return kFrameAcHandBack;
    const int32_t run = static_cast<int32_t>(symbol >> 4);
    if ((symbol & 15) != 0) {
      k += run;
      if (k > 63) return kFrameAcHandBack;
      put(k, v);
      ++k;
    } else if (run == 0) {
      last = k - 1;
      return k == 1 ? kFrameAcDcOnly : kFrameAcCoded;
    } else {
      k += 16;  // sixteen zeros
    }
  }
  return kFrameAcCoded;
}

// Decodes blocks from..n-1 of an MCU through the window, with its bits, count and next byte held in
// registers, as DecodeDC and DecodeAC would decode them when they return 0 or 15: dc[i] gets the
// predictor + difference (the predictor is updated) and coef[i][0] its dequantised value, the AC
// coefficients go to their natural positions
// already dequantised (dequantise(factors, value, zig-zag position)), last[i] is a zig-zag position no
// coefficient after it was coded, 0 where DecodeAC would return 15 (the block holds its DC alone). Returns the first
// block handed back (n when none): the window is then at that block's start, and its coefficients 1..63 may hold values
// that must be cleared.
template <typename Factor, typename Dequantise>
[[gnu::noinline]] uint32_t FrameDecodeMcu(BitWindow& window, const FrameMcuBlock<Factor>* blocks, uint32_t from,
                                          uint32_t n, int32_t (*coef)[64], int32_t* dc, uint8_t* last,
                                          int32_t* predictor, Dequantise dequantise) {
  WindowRegs r{window.bits, window.count, window.next};
  int32_t look = window.lookCount;
  const uint8_t* const end = window.end;
  uint32_t i = from;
  for (; i < n; ++i) {
    const FrameMcuBlock<Factor>& b = blocks[i];
    const WindowRegs start = r;
    const int32_t startLook = look;
    if (r.count < kWindowSymbolBits && !RegsReady(r, end)) {
      r = start;
      break;
    }
    look = r.count;
    const FrameDcEntry e = b.dcEntries[r.bits >> (64 - kHuffmanLookBits)];
    int32_t diff = e.diff;
    if (e.length != 0) {
      r.bits <<= e.length;
      r.count -= e.length;
    } else {
      uint32_t symbol;
      if (!RegsSymbol(r, b.dc->look[r.bits >> (64 - kHuffmanLookBits)], *b.dc, false, &symbol, &diff)) {
        r = start;
        look = startLook;
        break;
      }
    }
    int ended = kFrameAcDcOnly;
    int32_t acLast = 0;
    if (e.tail != 0) {  // the end of block came with the difference
      look = r.count + e.tail;
    } else {
      int32_t* const c = coef[i];
      const Factor* const q = b.quant;
      ended = FrameAcCoefficients(r, look, acLast, end, *b.ac, b.pairs, [c, q, &dequantise](int32_t k, int32_t v) {
        c[ZigzagOrder[k]] = dequantise(q, v, k);
      });
    }
    if (ended == kFrameAcHandBack || r.count < 0) {
      r = start;
      look = startLook;
      break;
    }
    int32_t& p = predictor[b.component];
    p = static_cast<int32_t>(static_cast<uint32_t>(p) + static_cast<uint32_t>(diff));
    dc[i] = p;
    coef[i][0] = dequantise(b.quant, p, 0);
    last[i] = static_cast<uint8_t>(ended == kFrameAcDcOnly ? 0 : acLast);
  }
  window.bits = r.bits;
  window.count = r.count;
  window.next = r.next;
  window.lookCount = look;
  return i;
}

}  // namespace norvex
