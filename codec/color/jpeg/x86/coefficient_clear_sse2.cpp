/*
 * Zeroes a block's coefficients with 16-byte SSE2 stores, clearing only the left four entries of
 * the first rows when few zig-zag positions were coded.
 */
#include "codec/color/jpeg/coefficient_clear.h"

#if defined(__x86_64__)

#include <emmintrin.h>

#include "codec/core/inverse_dct.h"

namespace norvex {

void ClearBlockSse2(int32_t* coef, int32_t last) {
  const __m128i zero = _mm_setzero_si128();
  // Zig-zag positions below 12 all fall in columns 0-3 of rows 0-4, so row 4 is cleared only when
  // last passes the corner.
  if (last < 12) {
    for (int r = 0; r < 4; ++r) _mm_storeu_si128(reinterpret_cast<__m128i*>(coef + 8 * r), zero);
    if (last > kCornerLast) _mm_storeu_si128(reinterpret_cast<__m128i*>(coef + 32), zero);
    return;
  }
  for (int i = 0; i < 64; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(coef + i), zero);
}

}  // namespace norvex

#endif
