/*
 * Holds the quantisation tables of quality indexes 2 to 4 and maps each of the five quality
 * indexes to a luminance or chrominance table in natural order; indexes 0 and 1 reuse sets of
 * QuantSetBytes.
 */
#include "codec/jpegenc/encoder_tables.h"

#include "codec/camera/frame/qjpg_format.h"

namespace norvex::jpegenc {

namespace {

// Expands to eight copies of v, filling one row of a natural-order 8x8 table.
#define NORVEX_ROW8(v) v, v, v, v, v, v, v, v

const uint8_t kQuality2[2][64] = {
    {6,  4,  4,  6,  9,  11, 12,
     16, 4,  5,  5,  6,  8,  10,
     12, 12, 4,  5,  5,  6,  10,
     12, 12, 12, 6,  6,  6,  11,
     12, 12, 12, 12, 9,  8,  10,
     12, 12, 12, 12, 12, 11, 10,
     12, 12, 12, 12, 12, 12, NORVEX_ROW8(12),
     16, 12, 12, 12, 12, 12, 12,
     12},
    {4,
     4,
     6,
     11,
     24,
     24,
     24,
     24,
     4,
     5,
     6,
     16,
     24,
     24,
     24,
     24,
     6,
     6,
     13,
     24,
     24,
     24,
     24,
     24,
     11,
     16,
     24,
     24,
     24,
     24,
     24,
     24,
     NORVEX_ROW8(24),
     NORVEX_ROW8(24),
     NORVEX_ROW8(24),
     NORVEX_ROW8(24)},
};

const uint8_t kQuality3[2][64] = {
    {4,
     3,
     3,
     3,
     3,
     3,
     4,
     3,
     3,
     4,
     6,
     4,
     3,
     4,
     6,
     7,
     5,
     4,
     4,
     5,
     7,
     8,
     6,
     6,
     7,
     6,
     6,
     8,
     10,
     8,
     9,
     9,
     9,
     9,
     8,
     10,
     10,
     12,
     12,
     12,
     12,
     12,
     10,
     12,
     12,
     12,
     12,
     12,
     NORVEX_ROW8(12),
     NORVEX_ROW8(12)},
    {4,
     5,
     5,
     8,
     7,
     8,
     15,
     10,
     10,
     15,
     20,
     14,
     14,
     14,
     20,
     20,
     14,
     14,
     14,
     14,
     20,
     17,
     12,
     12,
     12,
     12,
     12,
     17,
     17,
     12,
     12,
     12,
     12,
     12,
     12,
     17,
     12,
     12,
     12,
     12,
     NORVEX_ROW8(12),
     NORVEX_ROW8(12),
     NORVEX_ROW8(12)},
};

// One table serves both components; with every divisor 1, q / 2 is 0, so QuantiseBlockC returns
// the coefficients unchanged.
const uint8_t kQuality4[64] = {NORVEX_ROW8(1), NORVEX_ROW8(1), NORVEX_ROW8(1), NORVEX_ROW8(1),
                               NORVEX_ROW8(1), NORVEX_ROW8(1), NORVEX_ROW8(1), NORVEX_ROW8(1)};

#undef NORVEX_ROW8

}  // namespace

// chroma indexes the two-row tables, so it must be 0 for luminance or 1 for chrominance; index 4
// ignores it.
const uint8_t* QualityTable(int32_t qualityIndex, int chroma) {
  switch (qualityIndex) {
    case 0:
      return QuantSetBytes[5][chroma];
    case 1:
      return QuantSetBytes[3][chroma];
    case 2:
      return kQuality2[chroma];
    case 3:
      return kQuality3[chroma];
    case 4:
      return kQuality4;
    // Any index outside 0..4 gives nullptr, which callers must check before building divisors from
    // it.
    default:
      return nullptr;
  }
}

}  // namespace norvex::jpegenc
