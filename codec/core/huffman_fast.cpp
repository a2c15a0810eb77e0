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

}  // namespace norvex
