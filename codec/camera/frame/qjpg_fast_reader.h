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

// One block's DC difference (*dc) and AC coefficients as WindowBlock decodes them, the AC symbols
// through the pairs (up to two a look-up). lookCount ends as WindowBlock leaves it: the count at the
// look-up of the block's last symbol.
template <typename Put>
[[gnu::always_inline]] inline int FrameWindowBlock(BitWindow& window, const WindowTable& dcTable,
                                                   const WindowTable& acTable, const FrameAcPair* pairs,
                                                   int32_t* dc, int32_t* last, Put put) {
  BitWindow w = window;  // kept in registers
  uint32_t symbol;
  int32_t v;
  if (!WindowReady<false>(w) || !WindowSymbol(w, dcTable, false, &symbol, &v)) return kWindowHandBack;
  *dc = v;
  int32_t top = 0;
  int32_t k = 1;
  int result = kWindowCoded;
  while (k < 64) {
    if (w.count < 0 || !WindowReady<false>(w)) return kWindowHandBack;
    const FrameAcPair e = pairs[w.bits >> (64 - kHuffmanLookBits)];
    if (e.value1 != 0) {
      const int32_t k1 = k + e.run;
      if (k1 > 63) return kWindowHandBack;
      const int32_t kn = k1 + e.next;
      if (kn < 64) {  // one or two coefficients: the common case
        w.bits <<= e.length;
        w.count -= e.length;
        w.lookCount = w.count + e.tail;
        // The second first: for one coefficient it is a zero at the first's place.
        put(kn - 1, static_cast<int32_t>(e.value2));
        put(k1, static_cast<int32_t>(e.value1));
        top = kn - 1;
        k = kn;
        continue;
      }
      put(k1, static_cast<int32_t>(e.value1));
      top = k1;
      if (kn == 64 || (e.next == kFramePairEnd && k1 < 63)) {  // the block ends with the entry
        if (kn == 64 && e.next != kFramePairOne) put(63, static_cast<int32_t>(e.value2));
        w.bits <<= e.length;
        w.count -= e.length;
        w.lookCount = w.count + e.tail;
        top = kn == 64 ? 63 : k1;
        break;
      }
      // The first symbol alone.
      const int32_t first = e.length - (e.next == kFramePairOne ? 0 : e.tail);
      w.bits <<= first;
      w.count -= first;
      k = k1 + 1;
      continue;
    }
    const int step = WindowAcSymbol(w, acTable, k, top, result, put);
    if (step == kAcStepHandBack) return kWindowHandBack;
    if (step == kAcStepEnd) break;
  }
  if (w.count < 0) return kWindowHandBack;
  *last = top;
  window = w;
  return result;
}

// One block's DC difference and AC coefficients, as DecodeDC and DecodeAC would decode them when they
// return 0 or 15: coefficients[0] gets predictor + difference (the predictor is updated), the AC
// coefficients go to their natural positions already dequantised (dequantise(value, zig-zag position)),
// *last is the highest zig-zag position coded. Returns 0 or 15, or -1 when the block is handed back:
// the window is then as it was, and coefficients 1..63 may hold values that must be cleared.
template <typename Dequantise>
[[gnu::always_inline]] inline int FastDecodeBlock(BitWindow& window, QJPGDecoder* d, const WindowTable& dcTable,
                                                  const WindowTable& acTable, const FrameAcPair* pairs,
                                                  uint32_t component, int32_t* coefficients, int32_t* last,
                                                  Dequantise dequantise) {
  int32_t diff;
  const int r = FrameWindowBlock(window, dcTable, acTable, pairs, &diff, last,
                                 [&](int32_t k, int32_t v) { coefficients[ZigzagOrder[k]] = dequantise(v, k); });
  if (r == kWindowHandBack) return -1;
  const int32_t dc = static_cast<int32_t>(static_cast<uint32_t>(d->predictor[component]) + static_cast<uint32_t>(diff));
  d->predictor[component] = dc;
  coefficients[0] = dc;
  return r == kWindowDcOnly ? kQJPGDcOnly : kQJPGOk;
}

}  // namespace norvex
