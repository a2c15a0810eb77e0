// Hand-made entropy-coded bit strings for the camera decoder's tests.
#pragma once

#include <cstdint>
#include <vector>

#include "codec/core/jpeg_tables.h"

namespace norvex {

// Packs hand-made bit strings (with FF 00 stuffing) into a payload held at exactly its size.
struct Bits {
  std::vector<uint8_t> bytes;
  uint32_t acc = 0;
  int n = 0;
  Bits& Put(uint32_t v, int count) {
    for (int i = count - 1; i >= 0; --i) {
      acc = (acc << 1) | ((v >> i) & 1);
      if (++n == 8) {
        bytes.push_back(static_cast<uint8_t>(acc));
        if (acc == 0xFF) bytes.push_back(0);
        acc = n = 0;
      }
    }
    return *this;
  }
  Bits& Code(int table, int symbol) { return Put(StdHuffmanCode[table][symbol], StdHuffmanSize[table][symbol]); }
  Bits& Dc(int table, int size, uint32_t magnitude) { return Code(table, size).Put(magnitude, size); }
  std::vector<uint8_t> Done(size_t extraZeros = 0) {
    if (n) Put(0xFF, 8 - n);
    bytes.insert(bytes.end(), extraZeros, 0);
    return bytes;
  }
};

}  // namespace norvex
