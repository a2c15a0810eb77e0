// Decoding of one baseline JPEG scan (SOS header and entropy-coded data) into the decoder's planes.
#pragma once

#include <cstdint>

#include "codec/color/jpeg/jpeg_input.h"

namespace norvex {

// Called right after the SOS marker code. 0: every MCU decoded, reader byte-aligned; 13: a marker other
// than RSTn met at a restart point, its code next; 6, 7, 8, 12: scan header refused; 3, 4: a block
// cannot be decoded; 99, 999: the input failed in the header or at a restart marker.
int32_t DecodeJpgScan(JpgDecodeState* state);               // tables from the file's DHT segments
int32_t DecodeJpgScanDefaultTables(JpgDecodeState* state);  // StdJpgHuffmanTables

// The sample value of every position of a block whose only non-zero coefficient is the dequantised
// DC term dc: what InverseDct8x8 gives for it, its 32-bit wrap-around included.
inline int32_t JpgFlatBlockValue(int32_t dc) {
  auto wrap = [](int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); };
  // Column 0 of the column pass, then every row, reduce to one product each.
  const int64_t column = wrap(wrap(4 * int64_t{dc}) * int64_t{362}) >> 9;
  const int64_t v = wrap(wrap(column) * int64_t{362}) >> 9;
  return wrap(v < 0 ? v - 8 : v + 8) / 16 + 128;
}

}  // namespace norvex
