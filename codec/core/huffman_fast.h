// The fast Huffman reader that the entropy decoders share: a 64-bit window of unread bits filled
// several bytes at a time, a look-ahead over its next bits that resolves a code and its value bits in
// one access, and the decoding of one block's DC difference and AC coefficients through them. The
// window stops in front of a marker and at the end of the bytes in hand; whatever it cannot decide
// (the end near, a code it cannot resolve, a bad code, a run past the block) it hands back, so that
// each decoder's own byte-at-a-time reader decodes that block with its own end and error rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codec/core/jpeg_tables.h"

namespace norvex {

// Unread bits left-aligned (the next bit is bit 63, zero below count); next is the first byte not
// loaded, end one past the last byte the window may load.
struct BitWindow {
  uint64_t bits;
  int32_t count;
  int32_t lookCount;  // count when the last code was looked up
  const uint8_t* next;
  const uint8_t* end;
};

// Bits one symbol can need: a code of up to 16 bits and up to 11 value bits.
constexpr int32_t kWindowSymbolBits = 32;

// Byte by byte: FF 00 is a data FF; FF followed by anything else, or by the end, stops the window in
// front of the FF.
[[gnu::noinline]] inline void RefillWindowBytes(BitWindow& w) {
  const uint8_t* p = w.next;
  while (w.count <= 56 && p < w.end) {
    const uint32_t b = *p;
    if (b == 0xFF) {
      if (w.end - p < 2 || p[1] != 0) break;
      p += 2;
    } else {
      p += 1;
    }
    w.bits |= static_cast<uint64_t>(b) << (56 - w.count);
    w.count += 8;
  }
  w.next = p;
}

// Tops the window up to more than 56 bits where the bytes allow: as many whole bytes as fit in one
// load when none of them is FF, else byte by byte.
[[gnu::always_inline]] inline void RefillWindow(BitWindow& w) {
  const int32_t n = (63 - w.count) >> 3;  // whole bytes that fit
  if (w.end - w.next >= 8) {
    uint64_t x;
    std::memcpy(&x, w.next, 8);
    x = __builtin_bswap64(x);
    // An FF among the n bytes is a zero byte of the complement (the bytes not taken are made non-zero).
    const uint64_t t = ~x | (~uint64_t{0} >> (8 * n));
    if (((t - 0x0101010101010101ull) & ~t & 0x8080808080808080ull) == 0) {
      w.bits |= (x & (~uint64_t{0} << (64 - 8 * n))) >> w.count;
      w.count += 8 * n;
      w.next += n;
      return;
    }
  }
  RefillWindowBytes(w);
}

// Whether the window may decode on past the bytes it holds, reading zero bits there, with every symbol
// checked to lie within the bits held. kAnywhere: wherever it stopped (for a reader to which the
// window can hand back any number of whole bytes); else only in front of a marker (FF and a byte
// other than 00), where the byte-at-a-time reader would take in the marker's two bytes as bits.
template <bool kAnywhere>
inline bool WindowMayPad(const BitWindow& w) {
  return kAnywhere || (w.end - w.next >= 2 && w.next[0] == 0xFF && w.next[1] != 0);
}

// Before each look-up: refills when fewer than kWindowSymbolBits bits are held; false when there are
// still fewer and the window may not pad.
template <bool kPadAnywhere>
[[gnu::always_inline]] inline bool WindowReady(BitWindow& w) {
  if (w.count < kWindowSymbolBits) {
    RefillWindow(w);
    if (w.count < kWindowSymbolBits && !WindowMayPad<kPadAnywhere>(w)) return false;
  }
  w.lookCount = w.count;
  return true;
}

inline uint32_t WindowTake(BitWindow& w, int32_t n) {
  const uint32_t v = static_cast<uint32_t>(w.bits >> (64 - n));
  w.bits <<= n;
  w.count -= n;
  return v;
}

// EXTEND of a value v read in s bits (1..11).
inline int32_t ExtendValue(uint32_t v, int32_t s) {
  const int32_t x = static_cast<int32_t>(v);
  return x <= ExtendMask[s - 1] ? x - ExtendMask[s] : x;
}

// Look-ahead over the next kHuffmanLookBits bits of a table: the code they begin (within the table's
// longest length) and, where its value bits fit too, the extended value.
constexpr int32_t kHuffmanLookBits = 10;
struct HuffmanLookEntry {
  int16_t value;   // non-zero: the extended value, and length covers the code and its value bits
  uint8_t length;  // bits to take; 0 when no code of up to kHuffmanLookBits bits begins here
  uint8_t symbol;  // the symbol (a DC size, or an AC run and size)
};

// What the look-ahead and the search for longer codes read of a decoding table (the fields of
// JpgHuffmanTable and HuffmanDecodeTable).
struct HuffmanCodeTable {
  const uint8_t* lookNbits;  // 256 entries: length (1..8) of the code the next 8 bits begin, or 0
  const uint8_t* lookSym;    // its symbol
  const uint8_t* huffval;    // symbols in code order
  const int32_t* valoffset;  // lengths 1..16
  const int32_t* maxcode;    // lengths 1..17, -1 for a length without codes
};

// Each pattern of the look-ahead decoded as the byte-at-a-time readers decode it (the 8-bit
// look-ahead, then one bit at a time against maxcode up to longest), as far as its bits go. ac: the
// symbols are run and size (the size is the low 4 bits), else sizes.
void BuildHuffmanLookahead(const HuffmanCodeTable& table, int32_t longest, bool ac,
                           HuffmanLookEntry out[1 << kHuffmanLookBits]);

// The tables of one block's DC or AC part for the window.
struct WindowTable {
  const HuffmanLookEntry* look;
  HuffmanCodeTable code;
  int32_t longest;
};

// One symbol with its value, from a window made ready (WindowReady). False on a code not resolved
// within the table's longest length or a size above 11; the window is then undefined. A symbol read
// past the bits held leaves count negative.
[[gnu::always_inline]] inline bool WindowSymbol(BitWindow& w, const WindowTable& t, bool ac, uint32_t* symbol,
                                                int32_t* value) {
  const HuffmanLookEntry e = t.look[w.bits >> (64 - kHuffmanLookBits)];
  *symbol = e.symbol;
  if (e.value != 0) {
    w.bits <<= e.length;
    w.count -= e.length;
    *value = e.value;
    return true;
  }
  if (e.length != 0) {
    w.bits <<= e.length;
    w.count -= e.length;
  } else {
    int32_t l = kHuffmanLookBits + 1;
    for (; l <= t.longest; ++l) {
      const int32_t code = static_cast<int32_t>(w.bits >> (64 - l));
      if (code <= t.code.maxcode[l]) {
        *symbol = t.code.huffval[(t.code.valoffset[l] + code) & 0xFF];
        break;
      }
    }
    if (l > t.longest) return false;
    w.bits <<= l;
    w.count -= l;
  }
  const int32_t s = static_cast<int32_t>(ac ? *symbol & 15 : *symbol);
  if (s > 11) return false;
  *value = s > 0 ? ExtendValue(WindowTake(w, s), s) : 0;
  return true;
}

// How a block decoded through the window ended.
enum WindowBlockResult : int {
  kWindowHandBack = -1,  // left to the byte-at-a-time reader; the caller's window copy is unchanged
  kWindowCoded = 0,      // the block ended after some AC symbol
  kWindowDcOnly = 1,     // the end of block came right after the DC difference
};

// One AC symbol through WindowSymbol (the look-ahead gave no value): its coefficient is put at its
// zig-zag position (top = that position), or k skips sixteen zeros; at the end of block *result becomes
// kWindowDcOnly when no AC symbol came before it.
enum WindowAcStep : int { kAcStepHandBack = -1, kAcStepEnd = 0, kAcStepOn = 1 };
template <typename Put>
[[gnu::always_inline]] inline int WindowAcSymbol(BitWindow& w, const WindowTable& acTable, int32_t& k, int32_t& top,
                                                 int& result, Put& put) {
  uint32_t symbol;
  int32_t v;
  if (!WindowSymbol(w, acTable, true, &symbol, &v)) return kAcStepHandBack;
  const int32_t r = static_cast<int32_t>(symbol >> 4);
  if ((symbol & 15) != 0) {
    k += r;
    if (k > 63) return kAcStepHandBack;
    put(k, v);
    top = k++;
    return kAcStepOn;
  }
  if (r == 0) {
    if (k == 1) result = kWindowDcOnly;
    return kAcStepEnd;
  }
  k += 16;  // sixteen zeros
  return kAcStepOn;
}

// One block's DC difference (*dc) and AC coefficients: put(k, value) for each coefficient coded at
// zig-zag position k (1..63), *last = the highest such k (0 for none). The window is written back only
// when the block is decoded; on kWindowHandBack the caller's put may have stored values that it must
// clear. kPadAnywhere as for WindowReady.
template <bool kPadAnywhere, typename Put>
[[gnu::always_inline]] inline int WindowBlock(BitWindow& window, const WindowTable& dcTable, const WindowTable& acTable,
                                              int32_t* dc, int32_t* last, Put put) {
  BitWindow w = window;  // kept in registers
  uint32_t symbol;
  int32_t v;
  if (!WindowReady<kPadAnywhere>(w) || !WindowSymbol(w, dcTable, false, &symbol, &v)) return kWindowHandBack;
  *dc = v;
  int32_t top = 0;
  int32_t k = 1;
  int result = kWindowCoded;
  while (k < 64) {
    if (w.count < 0 || !WindowReady<kPadAnywhere>(w)) return kWindowHandBack;
    const HuffmanLookEntry e = acTable.look[w.bits >> (64 - kHuffmanLookBits)];
    if (e.value != 0) {  // code and value in the look-ahead: the common case
      w.bits <<= e.length;
      w.count -= e.length;
      k += e.symbol >> 4;
      if (k > 63) return kWindowHandBack;
      put(k, static_cast<int32_t>(e.value));
      top = k++;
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

}  // namespace norvex
