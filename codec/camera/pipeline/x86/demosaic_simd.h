// Vector forms of the edge-directed demosaic's inner columns, giving the bytes of the C forms.
#pragma once

#include <cstddef>
#include <cstdint>

namespace norvex {

#if defined(__x86_64__)
// Sites x = 2, 3, ... of one inner row (rows of width samples, two rows above and below readable),
// 16 a step while x + 18 <= width; returns the first x not written. rbColor is the output byte of the
// row's red or blue sites (0 B, 2 R); greenEven tells whether the even columns are green.
size_t EdgeDirectedRowAvx2(uint8_t* out, const uint8_t* row, size_t width, int rbColor, bool greenEven);
// The same, 64 a step, every inner site of the row (returns width - 2).
size_t EdgeDirectedRowAvx512(uint8_t* out, const uint8_t* row, size_t width, int rbColor, bool greenEven);
// Sites x = 1, 2, ... of one row of the one-sided rule with its reference row, 16 a step while
// x + 17 <= width; returns the first x not written. greenEven: whether the even columns are green
// (so x = 1, the first vector lane, is green when it is false).
size_t BilinearRowAvx2(uint8_t* out, const uint8_t* row, const uint8_t* ref, size_t width, int rbColor, bool greenEven);
// The same, 64 a step, every site but the last of the row (returns width - 1).
size_t BilinearRowAvx512(uint8_t* out, const uint8_t* row, const uint8_t* ref, size_t width, int rbColor,
                         bool greenEven);
#endif

}  // namespace norvex
