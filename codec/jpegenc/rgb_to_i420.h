// Row-pair kernels of the JPEG encoder's RGB input converters (Rgb24ToI420, Rgb555ToI420 in
// jpeg_encoder.h): a top-down BGR24 or RGB555 picture to I420 with the encoder's colour tables.
#pragma once

#include <cstddef>
#include <cstdint>

namespace norvex::jpegenc {

// Two picture rows (top, bottom) of 2 x cells pixels into their two Y rows and `cells` Cb and Cr
// samples, one per 2 x 2 cell.
struct RowPair {
  const uint8_t* top;
  const uint8_t* bottom;
  uint8_t* yTop;
  uint8_t* yBottom;
  uint8_t* cb;
  uint8_t* cr;
  size_t cells;
};

void BGR24RowPairC(const RowPair& rows);
void Rgb555RowPairC(const RowPair& rows);
#if defined(__x86_64__)
void BGR24RowPairAvx2(const RowPair& rows);
#endif

// The fractional parts of the colour products as rounding 15-bit multipliers: for every i in 0..255,
// |table[i]| = whole x i + ((i x fraction + 2^14) >> 15).
struct SplitProduct {
  int32_t whole;
  int32_t fraction;
};
inline constexpr SplitProduct kSplitProducts[9] = {{1224, 23069}, {2404, 11534}, {466, 30933},
                                                   {691, 4680},   {1356, 28085}, {2048, 0},
                                                   {2048, 0},     {1714, 31000}, {333, 1767}};

}  // namespace norvex::jpegenc
