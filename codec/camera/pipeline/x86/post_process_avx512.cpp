// AVX-512 (F, BW, VBMI) forms of PostProcessBGR24's last pass and of its level sums, 64 pixels a step:
// the channels split, each byte looked up in its 256-entry curve by two two-register byte permutes, the
// sums by byte sums of absolute differences, and the saturation matrix in 32-bit sums. Each saturation entry is split
// into step × level plus a byte taken from a table made of the entries themselves, so every sum is the plain form's
// sum.
#include "codec/camera/pipeline/x86/post_process_simd.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include "codec/camera/frame/qjpg_tables.h"
#include "codec/camera/pipeline/x86/byte_table_avx512.h"
#include "codec/color/convert/x86/bgr_store_avx512.h"
#include "codec/core/x86/target_attributes.h"

namespace norvex {

namespace {

using byte_table512::LoadTable;
using byte_table512::Look;

// SaturationMain[v] = kMainStep × v + a byte, SaturationCross[v] = kCrossStep × v + a byte.
constexpr int32_t kMainStep = 6553, kCrossStep = -1229;

// The bytes of each channel's curved level: main[c][k] is the main entry's byte of curves[c][k],
// cross[c][k] the cross entry's.
struct SaturationBytes {
  alignas(64) uint8_t main[3][256], cross[3][256];
};

// False when an entry's byte, or the sum of the three bytes of an output, leaves 0..255.
bool SplitSaturation(SaturationBytes& t, const uint8_t (*curves)[256]) {
  const int32_t* main = QJPGTables.SaturationMain;
  const int32_t* cross = QJPGTables.SaturationCross;
  uint8_t mainByte[256], crossByte[256];
  int32_t mainMax = 0, crossMax = 0;
  for (int32_t v = 0; v < 256; ++v) {
    const int32_t m = main[v] - kMainStep * v, x = cross[v] - kCrossStep * v;
    if (m < 0 || m > 255 || x < 0 || x > 255) return false;
    mainByte[v] = static_cast<uint8_t>(m);
    crossByte[v] = static_cast<uint8_t>(x);
    mainMax = m > mainMax ? m : mainMax;
    crossMax = x > crossMax ? x : crossMax;
  }
  if (mainMax + 2 * crossMax > 255) return false;
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 256; ++k) {
      t.main[c][k] = mainByte[curves[c][k]];
      t.cross[c][k] = crossByte[curves[c][k]];
    }
  return true;
}

// (kMainStep × x + kCrossStep × w + e) >> 12 of 16 words x, w, e in each 128-bit lane's order, as words.
NORVEX_AVX512 __m512i SumsShifted(__m512i x, __m512i w, __m512i e) {
  const __m512i steps = _mm512_set1_epi32(static_cast<int32_t>((uint32_t(kCrossStep) << 16) | uint32_t(kMainStep)));
  const __m512i zero = _mm512_setzero_si512();
  const __m512i low =
      _mm512_add_epi32(_mm512_madd_epi16(_mm512_unpacklo_epi16(x, w), steps), _mm512_unpacklo_epi16(e, zero));
  const __m512i high =
      _mm512_add_epi32(_mm512_madd_epi16(_mm512_unpackhi_epi16(x, w), steps), _mm512_unpackhi_epi16(e, zero));
  return _mm512_packs_epi32(_mm512_maskz_srai_epi32(0xFFFF, low, 12), _mm512_maskz_srai_epi32(0xFFFF, high, 12));
}

}  // namespace

NORVEX_AVX512_ATTR size_t CurvesBGR24Avx512(uint8_t* picture, size_t pixels, const uint8_t (*curves)[256]) {
  const byte_table512::ByteTable t[3] = {LoadTable(curves[0]), LoadTable(curves[1]), LoadTable(curves[2])};
  size_t i = 0;
  for (; i + 64 <= pixels; i += 64) {
    uint8_t* q = picture + 3 * i;
    __m512i ch[3];
    bgr_store512::LoadBgr64(q, ch);
    bgr_store512::StoreBgr64(q, Look(t[0], ch[0]), Look(t[1], ch[1]), Look(t[2], ch[2]));
  }
  return i;
}

NORVEX_AVX512_ATTR size_t CurveSumsBGR24Avx512(const uint8_t* pixels, size_t count, const uint8_t* curve,
                                               uint64_t* sums) {
  const byte_table512::ByteTable t = LoadTable(curve);
  const __m512i zero = _mm512_setzero_si512();
  __m512i acc[3] = {zero, zero, zero};
  size_t i = 0;
  for (; i + 64 <= count; i += 64) {
    __m512i ch[3];
    bgr_store512::LoadBgr64(pixels + 3 * i, ch);
    for (int c = 0; c < 3; ++c) acc[c] = _mm512_add_epi64(acc[c], _mm512_sad_epu8(Look(t, ch[c]), zero));
  }
  for (int c = 0; c < 3; ++c) {
    alignas(64) uint64_t lanes[8];
    _mm512_store_si512(lanes, acc[c]);
    for (const uint64_t lane : lanes) sums[c] += lane;
  }
  return i;
}

NORVEX_AVX512_ATTR size_t SaturateBGR24Avx512(uint8_t* picture, size_t pixels, const uint8_t (*curves)[256]) {
  if (pixels < 64) return 0;
  SaturationBytes bytes;
  if (!SplitSaturation(bytes, curves)) return 0;
  const __m512i zero = _mm512_setzero_si512();
  size_t i = 0;
  for (; i + 64 <= pixels; i += 64) {
    uint8_t* q = picture + 3 * i;
    __m512i ch[3], level[3], mainByte[3], crossByte[3], low[3], high[3], out[3];
    bgr_store512::LoadBgr64(q, ch);
    for (int c = 0; c < 3; ++c) {
      level[c] = Look(LoadTable(curves[c]), ch[c]);
      mainByte[c] = Look(LoadTable(bytes.main[c]), ch[c]);
      crossByte[c] = Look(LoadTable(bytes.cross[c]), ch[c]);
      low[c] = _mm512_unpacklo_epi8(level[c], zero);
      high[c] = _mm512_unpackhi_epi8(level[c], zero);
    }
    for (int c = 0; c < 3; ++c) {
      const int o1 = c == 0 ? 1 : 0, o2 = c == 2 ? 1 : 2;
      // The three bytes sum to at most 255 (checked above).
      const __m512i e = _mm512_add_epi8(mainByte[c], _mm512_add_epi8(crossByte[o1], crossByte[o2]));
      const __m512i lowSum = SumsShifted(low[c], _mm512_add_epi16(low[o1], low[o2]), _mm512_unpacklo_epi8(e, zero));
      const __m512i highSum = SumsShifted(high[c], _mm512_add_epi16(high[o1], high[o2]), _mm512_unpackhi_epi8(e, zero));
      out[c] = _mm512_packus_epi16(lowSum, highSum);  // the 0..255 clamp
    }
    bgr_store512::StoreBgr64(q, out[0], out[1], out[2]);
  }
  return i;
}

}  // namespace norvex

#endif  // __x86_64__
