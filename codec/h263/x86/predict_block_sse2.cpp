// SSE2 form of the block prediction: one unrolled loop per block size and half-pel case, each source row
// loaded once. The four-sample average (a + b + c + d + 2) >> 2 comes from byte averages exactly: with
// p = pavg(a, b) and q = pavg(c, d), it is pavg(p, q) less 1 where a + b or c + d is odd and p + q is odd.
#include "codec/h263/x86/h263_x86.h"

#if defined(__x86_64__)
#include <emmintrin.h>

namespace norvex::h263 {

namespace {

template <int N>
inline __m128i Load(const uint8_t* p) {
  if constexpr (N == 16) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  } else {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  }
}

template <int N>
inline void Store(uint8_t* p, __m128i v) {
  if constexpr (N == 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
  } else {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
  }
}

template <int N, bool Hx, bool Hy>
void Predict(const uint8_t* src, int32_t stride, uint8_t* dst, int32_t dstStride) {
  if constexpr (Hx && Hy) {
    const __m128i one = _mm_set1_epi8(1);
    __m128i a = Load<N>(src), a1 = Load<N>(src + 1);
    __m128i p = _mm_avg_epu8(a, a1), odd = _mm_xor_si128(a, a1);
    for (int r = 0; r < N; ++r) {
      src += stride;
      const __m128i b = Load<N>(src), b1 = Load<N>(src + 1);
      const __m128i q = _mm_avg_epu8(b, b1), oddB = _mm_xor_si128(b, b1);
      const __m128i fix = _mm_and_si128(_mm_and_si128(_mm_or_si128(odd, oddB), _mm_xor_si128(p, q)), one);
      Store<N>(dst + r * dstStride, _mm_sub_epi8(_mm_avg_epu8(p, q), fix));
      p = q;
      odd = oddB;
    }
  } else if constexpr (Hy) {
    __m128i a = Load<N>(src);
    for (int r = 0; r < N; ++r) {
      src += stride;
      const __m128i b = Load<N>(src);
      Store<N>(dst + r * dstStride, _mm_avg_epu8(a, b));
      a = b;
    }
  } else if constexpr (Hx) {
    for (int r = 0; r < N; ++r, src += stride)
      Store<N>(dst + r * dstStride, _mm_avg_epu8(Load<N>(src), Load<N>(src + 1)));
  } else {
    for (int r = 0; r < N; ++r, src += stride) Store<N>(dst + r * dstStride, Load<N>(src));
  }
}

using PredictForm = void (*)(const uint8_t*, int32_t, uint8_t*, int32_t);
// By 4 (n is 16) + 2 hx + hy.
constexpr PredictForm kForms[8] = {Predict<8, false, false>, Predict<8, false, true>,   Predict<8, true, false>,
                                   Predict<8, true, true>,   Predict<16, false, false>, Predict<16, false, true>,
                                   Predict<16, true, false>, Predict<16, true, true>};

}  // namespace

void PredictBlockSse2(const uint8_t* src, int32_t stride, int32_t hx, int32_t hy, int32_t n, uint8_t* dst,
                      int32_t dstStride) {
  kForms[(n == 16 ? 4 : 0) + 2 * (hx != 0) + (hy != 0)](src, stride, dst, dstStride);
}

}  // namespace norvex::h263

#endif
