// The fast Huffman reader that the entropy decoders share: a 64-bit window of unread bits filled
// several bytes at a time, and a look-ahead over its next bits that resolves a code and its value bits
// in one access. The window stops in front of a marker and at the end of the bytes in hand; whatever a
// decoder's fast loop cannot decide through it (the end near, a code it cannot resolve, a bad code, a
// run past the block) it hands back, so that the decoder's own byte-at-a-time reader decodes that block
// with its own end and error rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codec/core/jpeg_tables.h"

namespace norvex {

// Unread bits left-aligned (the next bit is bit 63; see WindowRegs for the bits below count); next is the first byte
// not loaded, end one past the last byte the window may load.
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

// The DC look-ahead with an AC table's end of block: the DC difference (a size 0 difference too) and,
// where an end of block follows whole within the kHuffmanLookBits bits, that too (the block holds its
// DC alone).
struct HuffmanDcEndEntry {
  int16_t diff;    // the extended difference
  uint8_t length;  // bits of the DC code and value, plus the end of block's; 0: see the plain look-ahead
  uint8_t tail;    // bits of the end of block, 0 when the entry holds none
};

// Each pattern of a DC table's look-ahead, with the end of block of the AC table's look-ahead ac after it.
void BuildHuffmanDcEndEntries(const HuffmanLookEntry dc[1 << kHuffmanLookBits],
                              const HuffmanLookEntry ac[1 << kHuffmanLookBits],
                              HuffmanDcEndEntry out[1 << kHuffmanLookBits]);

// The AC look-ahead of the fast readers: up to two AC symbols with their values that the next
// kHuffmanLookBits bits hold whole, or one symbol followed by the end of block.
struct HuffmanAcPair {
  int16_t value1;   // non-zero: the first symbol's extended value; 0: length and run hold the plain entry's
                    // length and symbol, for the search of longer codes
  int16_t value2;   // the second symbol's, 0 when the entry holds one symbol
  uint8_t length;   // bits of every symbol the entry holds, codes and values
  uint8_t length1;  // bits of the first symbol
  uint8_t run;      // zero coefficients before the first
  uint8_t next;     // kAcPairOne, the second symbol's run + 2, or kAcPairEnd
};
constexpr uint8_t kAcPairOne = 1;   // one coefficient
constexpr uint8_t kAcPairEnd = 65;  // one coefficient, then the end of block

// Each pattern of the plain look-ahead single (an AC table's) as far as its bits go.
void BuildHuffmanAcPairs(const HuffmanLookEntry single[1 << kHuffmanLookBits],
                         HuffmanAcPair out[1 << kHuffmanLookBits]);

// The tables of one block's DC or AC part for the window.
struct WindowTable {
  const HuffmanLookEntry* look;
  HuffmanCodeTable code;
  int32_t longest;
};

// The window's bits, count and next byte as a decode loop keeps them (in registers); end stays in the
// BitWindow. Unlike BitWindow's, the bits below count may hold the leading bits of the next byte (the
// byte is ORed in again at the same place when it is loaded): a symbol is only ever taken from bits
// within count, and one that reaches below count leaves count negative and hands the block back.
struct WindowRegs {
  uint64_t bits;
  int32_t count;
  const uint8_t* next;
};

[[gnu::noinline]] inline WindowRegs RefillRegsBytes(WindowRegs r, const uint8_t* end) {
  BitWindow w{r.bits, r.count, 0, r.next, end};
  RefillWindowBytes(w);
  return {w.bits, w.count, w.next};
}

// Before a look-up on a window holding fewer than kWindowSymbolBits bits: refills, and is false when it
// may not go on (it read past the bits held, or it still holds too few and may not pad: the window
// runs on past the bits held, reading them as zeros, only in front of a marker, where the
// byte-at-a-time readers would take in the marker's two bytes as bits). kKeep: false too where fewer
// than kKeep bytes stay in hand after the bits held, in front of no marker.
template <int32_t kKeep = 0>
[[gnu::always_inline]] inline bool RegsReady(WindowRegs& r, const uint8_t* end) {
  if (r.count < 0) return false;
  if (end - r.next >= 8 + kKeep) {
    uint64_t x;
    std::memcpy(&x, r.next, 8);
    x = __builtin_bswap64(x);
    // No FF among the first seven bytes (a zero byte of the complement): the whole bytes that fit are
    // taken, and the next one's leading bits come along below count.
    const uint64_t t = ~x | 0xFF;
    if (((t - 0x0101010101010101ull) & ~t & 0x8080808080808080ull) == 0) {
      r.bits |= x >> r.count;
      r.next += (63 - r.count) >> 3;
      r.count |= 56;
      return true;
    }
  }
  r = RefillRegsBytes(r, end);
  return (r.count >= kWindowSymbolBits && end - r.next >= kKeep) ||
         (end - r.next >= 2 && r.next[0] == 0xFF && r.next[1] != 0);
}

// A symbol and its value bits where the look-ahead entry e holds no value: the code of e.length bits,
// or a code longer than the look-ahead searched against maxcode. False on a code not resolved within
// the table's longest length or a size above 11; the window is then undefined.
[[gnu::always_inline]] inline bool RegsSymbol(WindowRegs& r, HuffmanLookEntry e, const WindowTable& t, bool ac,
                                              uint32_t* symbol, int32_t* value) {
  *symbol = e.symbol;
  if (e.length != 0) {
    r.bits <<= e.length;
    r.count -= e.length;
  } else {
    int32_t l = kHuffmanLookBits + 1;
    for (; l <= t.longest; ++l) {
      const int32_t code = static_cast<int32_t>(r.bits >> (64 - l));
      if (code <= t.code.maxcode[l]) {
        *symbol = t.code.huffval[(t.code.valoffset[l] + code) & 0xFF];
        break;
      }
    }
    if (l > t.longest) return false;
    r.bits <<= l;
    r.count -= l;
  }
  const int32_t s = static_cast<int32_t>(ac ? *symbol & 15 : *symbol);
  if (s > 11) return false;
  *value = 0;
  if (s > 0) {
    const uint32_t v = static_cast<uint32_t>(r.bits >> (64 - s));
    r.bits <<= s;
    r.count -= s;
    *value = ExtendValue(v, s);
  }
  return true;
}

// A DC difference: from the look-ahead entry where it holds the value, else through RegsSymbol.
// False where RegsSymbol is; the window is then undefined.
[[gnu::always_inline]] inline bool RegsDcDifference(WindowRegs& r, const HuffmanLookEntry* look, const WindowTable& t,
                                                    int32_t* diff) {
  const HuffmanLookEntry e = look[r.bits >> (64 - kHuffmanLookBits)];
  if (e.value != 0) {
    r.bits <<= e.length;
    r.count -= e.length;
    *diff = e.value;
    return true;
  }
  uint32_t symbol;
  return RegsSymbol(r, e, t, false, &symbol, diff);
}

}  // namespace norvex
