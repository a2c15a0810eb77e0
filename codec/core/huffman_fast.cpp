#include "codec/core/huffman_fast.h"

namespace norvex {

void BuildHuffmanLookahead(const HuffmanCodeTable& t, int32_t longest, bool ac,
                           HuffmanLookEntry out[1 << kHuffmanLookBits]) {
  constexpr int32_t N = kHuffmanLookBits;
  for (uint32_t p = 0; p < (1u << N); ++p) {
    HuffmanLookEntry& e = out[p];
    e = HuffmanLookEntry{0, 0, 0};
    const uint32_t p8 = p >> (N - 8);
    int32_t l = t.lookNbits[p8];
    uint32_t symbol;
    if (l > 0) {
      symbol = t.lookSym[p8];
    } else {
      int32_t code = static_cast<int32_t>(p8);
      l = 8;
      while (code > t.maxcode[l]) {
        if (l >= longest || l >= N) break;
        code = 2 * code + static_cast<int32_t>((p >> (N - 1 - l)) & 1);
        ++l;
      }
      if (code > t.maxcode[l]) continue;  // longer than the look-ahead, or no code at all
      symbol = t.huffval[(t.valoffset[l] + code) & 0xFF];
    }
    const int32_t s = static_cast<int32_t>(ac ? symbol & 15 : symbol);
    e.length = static_cast<uint8_t>(l);
    e.symbol = static_cast<uint8_t>(symbol);
    if (s > 0 && l + s <= N) {
      e.value = static_cast<int16_t>(ExtendValue((p >> (N - l - s)) & ((1u << s) - 1), s));
      e.length = static_cast<uint8_t>(l + s);
    }
  }
}

void BuildHuffmanAcPairs(const HuffmanLookEntry single[1 << kHuffmanLookBits],
                         HuffmanAcPair out[1 << kHuffmanLookBits]) {
  constexpr uint32_t kMask = (1u << kHuffmanLookBits) - 1;
  for (uint32_t p = 0; p <= kMask; ++p) {
    const HuffmanLookEntry& a = single[p];
    HuffmanAcPair& e = out[p];
    e = {0, 0, a.length, a.length, a.symbol, kAcPairOne};
    if (a.value == 0) continue;
    e = {a.value, 0, a.length, a.length, static_cast<uint8_t>(a.symbol >> 4), kAcPairOne};
    // The rest of the bits, zero below: an entry within them does not depend on the bits not known.
    const HuffmanLookEntry& b = single[(p << a.length) & kMask];
    if (b.length == 0 || b.length > kHuffmanLookBits - a.length) continue;
    if (b.value != 0) {
      e.value2 = b.value;
      e.next = static_cast<uint8_t>((b.symbol >> 4) + 2);
    } else if (b.symbol == 0) {  // the end of block
      e.next = kAcPairEnd;
    } else {
      continue;
    }
    e.length = static_cast<uint8_t>(a.length + b.length);
  }
}

void BuildHuffmanDcEndEntries(const HuffmanLookEntry dc[1 << kHuffmanLookBits],
                              const HuffmanLookEntry ac[1 << kHuffmanLookBits],
                              HuffmanDcEndEntry out[1 << kHuffmanLookBits]) {
  constexpr uint32_t kMask = (1u << kHuffmanLookBits) - 1;
  for (uint32_t p = 0; p <= kMask; ++p) {
    const HuffmanLookEntry& a = dc[p];
    HuffmanDcEndEntry& e = out[p];
    e = {0, 0, 0};
    // A size above 0 without its value in the look-ahead, or no code within it.
    if (a.length == 0 || (a.symbol != 0 && a.value == 0)) continue;
    e = {a.value, a.length, 0};
    // An end of block within the bits after the difference (zero below) does not depend on the bits not known.
    const HuffmanLookEntry& b = ac[(p << a.length) & kMask];
    if (b.length != 0 && b.symbol == 0 && b.length <= kHuffmanLookBits - a.length) {
      e.length = static_cast<uint8_t>(a.length + b.length);
      e.tail = b.length;
    }
  }
}

}  // namespace norvex
