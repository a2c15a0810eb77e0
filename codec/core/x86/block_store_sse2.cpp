// Block stores through the saturating packs (signed 32 to 16 bits, then to unsigned 8: exactly the
// clamp to 0..255), two rows a register.
#include "codec/core/x86/block_store_x86.h"

#if defined(__x86_64__)

#include <emmintrin.h>

#include "codec/core/block_store.h"

namespace norvex {

namespace {

// Reads 16 samples (two rows) unaligned, narrows them with signed saturation to 16 bits and then
// unsigned saturation to 8 bits, so any value outside 0..255 clamps. Row 0 ends up in the low 8
// bytes and row 1 in the high 8.
inline __m128i PackTwoRows(const int32_t* samples) {
  const auto* in = reinterpret_cast<const __m128i*>(samples);
  return _mm_packus_epi16(_mm_packs_epi32(_mm_loadu_si128(in), _mm_loadu_si128(in + 1)),
                          _mm_packs_epi32(_mm_loadu_si128(in + 2), _mm_loadu_si128(in + 3)));
}

// One row of eight bytes (the low half of v) into every step-th byte of a window of 8 x step bytes
// that starts phase bytes before the first sample; the window's other bytes keep their values.
template <size_t kStep>
inline void StoreRowInWindow(__m128i v, uint8_t* window, __m128i shift, __m128i mask) {
  const __m128i zero = _mm_setzero_si128();
  // Each sample gets a zero high byte, so shifting a lane left moves the sample to any byte of its
  // 2-byte group.
  const __m128i spread = _mm_unpacklo_epi8(v, zero);  // one sample a 16-bit lane
  // Step 2 covers 16 window bytes. With phase 1 the shift is 8, the lane holds sample << 8 and the
  // mask is 0xFF00, so only the high byte of each pair changes.
  if constexpr (kStep == 2) {
    const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(window),
                     _mm_or_si128(_mm_sll_epi16(spread, shift), _mm_andnot_si128(mask, old)));
  } else {
    // Step 4 covers 32 window bytes, widened to 32-bit lanes. With phase 3 the shift is 24 and the
    // sample lands in byte 3 of each group of four.
    auto* w = reinterpret_cast<__m128i*>(window);
    const __m128i old0 = _mm_loadu_si128(w), old1 = _mm_loadu_si128(w + 1);
    const __m128i lo = _mm_sll_epi32(_mm_unpacklo_epi16(spread, zero), shift);
    const __m128i hi = _mm_sll_epi32(_mm_unpackhi_epi16(spread, zero), shift);
    _mm_storeu_si128(w, _mm_or_si128(lo, _mm_andnot_si128(mask, old0)));
    _mm_storeu_si128(w + 1, _mm_or_si128(hi, _mm_andnot_si128(mask, old1)));
  }
}

template <size_t kStep>
inline __m128i GroupMask(__m128i shift) {
  // Sets 0xFF at the sample's byte of every lane. The andnot with the old window bytes keeps every
  // other byte as it was.
  return kStep == 2 ? _mm_sll_epi16(_mm_set1_epi16(0xFF), shift) : _mm_sll_epi32(_mm_set1_epi32(0xFF), shift);
}

template <size_t kStep>
void StoreWindow(const int32_t samples[64], uint8_t* destination, size_t rowStep, size_t phase) {
  // The shift count is in bits. The callers admit only phase < step, so the shift stays inside the
  // lane.
  const __m128i shift = _mm_cvtsi32_si128(static_cast<int>(8 * phase));
  const __m128i mask = GroupMask<kStep>(shift);
  // The window starts phase bytes back, so sample k of a row lands at destination + k * step.
  uint8_t* window = destination - phase;
  for (int r = 0; r < 8; r += 2, samples += 16, window += 2 * rowStep) {
    const __m128i rows = PackTwoRows(samples);
    StoreRowInWindow<kStep>(rows, window, shift, mask);
    // Moves row 1 into the low half, because the row store reads only the low eight bytes.
    StoreRowInWindow<kStep>(_mm_unpackhi_epi64(rows, rows), window + rowStep, shift, mask);
  }
}

template <size_t kStep>
void FillWindow(uint8_t value, uint8_t* destination, size_t rowStep, size_t phase) {
  const __m128i shift = _mm_cvtsi32_si128(static_cast<int>(8 * phase));
  const __m128i mask = GroupMask<kStep>(shift);
  // Every byte holds the value, so the same window store fills the group's byte in all eight rows.
  const __m128i v = _mm_set1_epi8(static_cast<char>(value));
  uint8_t* window = destination - phase;
  for (int r = 0; r < 8; ++r, window += rowStep) StoreRowInWindow<kStep>(v, window, shift, mask);
}

}  // namespace

// Writes 8 clamped bytes per row, with row r at destination + r * rowStep, two rows per packed
// register.
void Store8x8Sse2(const int32_t samples[64], uint8_t* destination, size_t rowStep) {
  for (int r = 0; r < 8; r += 2, samples += 16, destination += 2 * rowStep) {
    const __m128i rows = PackTwoRows(samples);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(destination), rows);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(destination + rowStep), _mm_unpackhi_epi64(rows, rows));
  }
}

void StoreInGroupSse2(const int32_t samples[64], uint8_t* destination, size_t step, size_t rowStep, size_t phase) {
  // Phases that are not below the step, and steps other than 1, 2 and 4 (3 among them), fall
  // through to StoreBlockC, which receives no phase.
  if (step == 1) return Store8x8Sse2(samples, destination, rowStep);
  if (step == 2 && phase < 2) return StoreWindow<2>(samples, destination, rowStep, phase);
  if (step == 4 && phase < 4) return StoreWindow<4>(samples, destination, rowStep, phase);
  StoreBlockC(samples, destination, step, rowStep);
}

void FillInGroupSse2(uint8_t value, uint8_t* destination, size_t step, size_t rowStep, size_t phase) {
  // Has no step-1 case, so a contiguous fill also goes to FillBlockC.
  if (step == 2 && phase < 2) return FillWindow<2>(value, destination, rowStep, phase);
  if (step == 4 && phase < 4) return FillWindow<4>(value, destination, rowStep, phase);
  FillBlockC(value, destination, step, rowStep);
}

// Each row becomes 16 bytes a0 b0 a1 b1 ... a7 b7.
void StoreAlternateSse2(const uint8_t a[64], const uint8_t b[64], uint8_t* destination, size_t rowStep) {
  for (int r = 0; r < 8; ++r, destination += rowStep) {
    const __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + 8 * r));
    const __m128i y = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + 8 * r));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination), _mm_unpacklo_epi8(x, y));
  }
}

// Each row becomes 32 bytes in Y Cb Y Cr order: y0's eight samples pair with chroma samples 0..3,
// and y1's with 4..7.
void StoreYuy2Sse2(const uint8_t y0[64], const uint8_t y1[64], const uint8_t cb[64], const uint8_t cr[64],
                   uint8_t* destination, size_t rowStep) {
  for (int r = 0; r < 8; ++r, destination += rowStep) {
    const __m128i y = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(y0 + 8 * r)),
                                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(y1 + 8 * r)));
    const __m128i c = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb + 8 * r)),
                                        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr + 8 * r)));
    auto* out = reinterpret_cast<__m128i*>(destination);
    _mm_storeu_si128(out, _mm_unpacklo_epi8(y, c));
    _mm_storeu_si128(out + 1, _mm_unpackhi_epi8(y, c));
  }
}

}  // namespace norvex

#endif  // __x86_64__
