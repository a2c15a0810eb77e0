/*
 * Supplies the C forms of the row kernels, which look up per-sample table terms, and builds one
 * kernel table per processor tier. Each tiered wrapper runs the vector forms its tier allows,
 * widest first, with each resuming where the previous one stopped, and the C form converts what is
 * left. YuvRowKernelsFor picks a table from a feature word. InitYuvRowKernels installs that table
 * in YuvRowDsp, which holds the C table until then.
 */
#include "codec/color/convert/yuv_rows.h"

#include <algorithm>

#include "codec/color/convert/x86/yuv_rows_simd.h"
#include "codec/core/color_tables.h"
#include "codec/core/cpu_features.h"

namespace norvex {

namespace {

// The chroma terms of one sample, looked up once and shared by the pixels it covers.
struct ChromaTerms {
  int32_t b, g, r;
};

inline ChromaTerms LookUp(uint8_t cb, uint8_t cr) {
  const ColorTableSet& t = ColorTables;
  // Green is the only channel that takes a term from both chroma samples.
  return {t.BFromCb[cb], t.GFromCb[cb] + t.GFromCr[cr], t.RFromCr[cr]};
}

inline void PutBgr(uint8_t* d, uint8_t y, const ChromaTerms& c) {
  const uint8_t* clip = ClipQuarter();
  // Each channel is the luma term plus its chroma term, mapped to a byte through the ClipQuarter()
  // table, and the bytes are written blue, green, red.
  const int32_t yq = ColorTables.YQuarter[y];
  d[0] = clip[yq + c.b];
  d[1] = clip[yq + c.g];
  d[2] = clip[yq + c.r];
}

template <int kY0, int kCb, int kY1, int kCr>
void PackedRow(uint8_t* dst, const uint8_t* src, size_t width) {
  // Each 4-byte group holds two pixels and one Cb/Cr pair and yields 6 output bytes, so an odd
  // last pixel is not converted.
  for (size_t k = 0; k < width / 2; ++k, src += 4, dst += 6) {
    const ChromaTerms c = LookUp(src[kCb], src[kCr]);
    PutBgr(dst, src[kY0], c);
    PutBgr(dst + 3, src[kY1], c);
  }
}

}  // namespace

void YuvRowsToBGR24C(uint8_t* dst0, uint8_t* dst1, const uint8_t* y0, const uint8_t* y1, const uint8_t* cb,
                     const uint8_t* cr, size_t width) {
  for (size_t k = 0; k < width / 2; ++k) {
    // One look-up serves the pixel pair in y0 and, when dst1 is set, the two pixels below them in
    // y1.
    const ChromaTerms c = LookUp(cb[k], cr[k]);
    PutBgr(dst0 + 6 * k, y0[2 * k], c);
    PutBgr(dst0 + 6 * k + 3, y0[2 * k + 1], c);
    // y1 is read only when dst1 is non-null, so a 4:2:2 caller may pass null for both.
    if (dst1 != nullptr) {
      PutBgr(dst1 + 6 * k, y1[2 * k], c);
      PutBgr(dst1 + 6 * k + 3, y1[2 * k + 1], c);
    }
  }
}

void Yuv444RowToBGR24C(uint8_t* dst, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, size_t width) {
  for (size_t x = 0; x < width; ++x) PutBgr(dst + 3 * x, y[x], LookUp(cb[x], cr[x]));
}

void GreyRowToBGR24C(uint8_t* dst, const uint8_t* y, size_t width) {
  // Luma bytes go unchanged into all three channels, with no table.
  for (size_t x = 0; x < width; ++x) dst[3 * x] = dst[3 * x + 1] = dst[3 * x + 2] = y[x];
}

// The template arguments are byte offsets within each group: YUY2 is Y0 Cb Y1 Cr and UYVY is Cb Y0
// Cr Y1.
void Yuy2RowToBGR24C(uint8_t* dst, const uint8_t* src, size_t width) { PackedRow<0, 1, 2, 3>(dst, src, width); }
void UyvyRowToBGR24C(uint8_t* dst, const uint8_t* src, size_t width) { PackedRow<1, 0, 3, 2>(dst, src, width); }

void PlanarRowToYuy2C(uint8_t* dst, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, size_t width) {
  for (size_t k = 0; k < width / 2; ++k, dst += 4) {
    dst[0] = y[2 * k];
    dst[1] = cb[k];
    dst[2] = y[2 * k + 1];
    dst[3] = cr[k];
  }
}

void Yuv444RowToYuy2C(uint8_t* dst, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, size_t width) {
  for (size_t k = 0; k < width / 2; ++k, dst += 4) {
    dst[0] = y[2 * k];
    dst[1] = cb[2 * k];
    dst[2] = y[2 * k + 1];
    // The odd pixel's Cb and Cr are dropped.
    dst[3] = cr[2 * k];
  }
}

void UyvyRowToYuy2C(uint8_t* dst, const uint8_t* src, size_t width) {
  for (size_t i = 0; i < 2 * width; i += 2) {
    // Swapping each byte pair turns Cb Y0 Cr Y1 into Y0 Cb Y1 Cr across all 2·width bytes.
    dst[i] = src[i + 1];
    dst[i + 1] = src[i];
  }
}

void Mean2x2RowC(uint8_t* dst, const uint8_t* a, const uint8_t* b, size_t width) {
  for (size_t c = 0; c < width / 2; ++c) {
    // The four-sample sum is at most 1020 and fits in int; the shift truncates, so 1+2+2+2 = 7
    // gives 1.
    dst[c] = static_cast<uint8_t>((a[2 * c] + a[2 * c + 1] + b[2 * c] + b[2 * c + 1]) >> 2);
  }
}

namespace {

// Each tier's entries: the widest vector form of the tier, then the narrower ones, then the C form
// for the last pixels of the row. kWord: the tier's processor word (0 for the C forms).
constexpr size_t kChunk = 512;  // pixels of a packed row split at a time

// kWord is a compile-time constant, so each `if` below keeps or drops a form when the code is
// compiled.
template <uint32_t kWord>
void RowsToBGR24(uint8_t* dst0, uint8_t* dst1, const uint8_t* y0, const uint8_t* y1, const uint8_t* cb,
                 const uint8_t* cr, size_t width) {
  size_t done = 0;
#if defined(__x86_64__)
  auto step = [&](auto form) {
    // Each form resumes at done: 3 output bytes per pixel and one chroma sample per pixel pair
    // (done / 2), and null second rows stay null.
    done += form(dst0 + 3 * done, dst1 != nullptr ? dst1 + 3 * done : nullptr, y0 + done,
                 y1 != nullptr ? y1 + done : nullptr, cb + done / 2, cr + done / 2, width - done);
  };
  if (kWord & kCpuAvx512) step(YuvRowsToBGR24Avx512);
  if (kWord & kCpuAvx2) step(YuvRowsToBGR24Avx2);
#endif
  YuvRowsToBGR24C(dst0 + 3 * done, dst1 != nullptr ? dst1 + 3 * done : nullptr, y0 + done,
                  y1 != nullptr ? y1 + done : nullptr, cb + done / 2, cr + done / 2, width - done);
}

template <uint32_t kWord>
void Row444ToBGR24(uint8_t* dst, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, size_t width) {
  size_t done = 0;
#if defined(__x86_64__)
  if (kWord & kCpuAvx512) done += Yuv444RowToBGR24Avx512(dst, y, cb, cr, width);
  if (kWord & kCpuAvx2) done += Yuv444RowToBGR24Avx2(dst + 3 * done, y + done, cb + done, cr + done, width - done);
#endif
  Yuv444RowToBGR24C(dst + 3 * done, y + done, cb + done, cr + done, width - done);
}

template <uint32_t kWord>
void GreyToBGR24(uint8_t* dst, const uint8_t* y, size_t width) {
  size_t done = 0;
#if defined(__x86_64__)
  if (kWord & kCpuAvx512) done += GreyRowToBGR24Avx512(dst, y, width);
  if (kWord & kCpuAvx2) done += GreyRowToBGR24Avx2(dst + 3 * done, y + done, width - done);
#endif
  GreyRowToBGR24C(dst + 3 * done, y + done, width - done);
}

template <uint32_t kWord, bool kUyvy>
void PackedToBGR24(uint8_t* dst, const uint8_t* src, size_t width) {
  size_t x = 0;
#if defined(__x86_64__)
  if (kWord & kCpuAvx512) x = PackedRowToBGR24Avx512(dst, src, width, kUyvy);
  // This tier has no packed form of its own, so it splits the row into planes with the SSE2
  // splitter and converts them as a 4:2:2 row with no second row.
  if (kWord & kCpuAvx2) {
    // Split into planes a chunk at a time and convert them as a 4:2:2 row.
    alignas(32) uint8_t y[kChunk], cb[kChunk / 2], cr[kChunk / 2];
    while (x + 32 <= width) {
      // Chunks are multiples of 32 pixels and at most kChunk; in the AVX2 table a width of 1000
      // runs as 512 then 480 pixels, and the C form converts the last 8.
      const size_t n = std::min(kChunk, (width - x) & ~size_t{31});
      SplitPackedRowSse2(y, cb, cr, src + 2 * x, n, kUyvy);
      YuvRowsToBGR24Avx2(dst + 3 * x, nullptr, y, nullptr, cb, cr, n);
      x += n;
    }
  }
#endif
  (kUyvy ? UyvyRowToBGR24C : Yuy2RowToBGR24C)(dst + 3 * x, src + 2 * x, width - x);
}

template <uint32_t kWord>
void PlanarToYuy2(uint8_t* dst, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, size_t width) {
  size_t done = 0;
#if defined(__x86_64__)
  if (kWord & kCpuAvx512) done = PlanarRowToYuy2Avx512(dst, y, cb, cr, width);
  if (kWord & kCpuAvx2)
    done += PlanarRowToYuy2Avx2(dst + 2 * done, y + done, cb + done / 2, cr + done / 2, width - done);
  if (kWord & kCpuSse2)
    done += PlanarRowToYuy2Sse2(dst + 2 * done, y + done, cb + done / 2, cr + done / 2, width - done);
#endif
  PlanarRowToYuy2C(dst + 2 * done, y + done, cb + done / 2, cr + done / 2, width - done);
}

template <uint32_t kWord>
void Row444ToYuy2(uint8_t* dst, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, size_t width) {
  size_t done = 0;
#if defined(__x86_64__)
  // This is the only vector form, and the AVX2 and AVX-512 tables reach it too because their words
  // include kCpuSse2.
  if (kWord & kCpuSse2) done = Yuv444RowToYuy2Sse2(dst, y, cb, cr, width);
#endif
  Yuv444RowToYuy2C(dst + 2 * done, y + done, cb + done, cr + done, width - done);
}

template <uint32_t kWord>
void Mean2x2(uint8_t* dst, const uint8_t* a, const uint8_t* b, size_t width) {
  size_t done = 0;
#if defined(__x86_64__)
  if (kWord & kCpuAvx2) done = Mean2x2RowAvx2(dst, a, b, width);
  // done counts input pixels, and the output holds one sample per two, so dst advances by done /
  // 2.
  if (kWord & kCpuSse2) done += Mean2x2RowSse2(dst + done / 2, a + done, b + done, width - done);
#endif
  Mean2x2RowC(dst + done / 2, a + done, b + done, width - done);
}

template <uint32_t kWord>
void SwapPairs(uint8_t* dst, const uint8_t* src, size_t width) {
  size_t done = 0;
#if defined(__x86_64__)
  // Here done counts bytes, 2 per pixel: for width 100, if the vector forms swap 192 bytes, the C
  // form gets 100 − 96 = 4 pixels.
  if (kWord & kCpuAvx512) done = SwapBytePairsAvx512(dst, src, 2 * width);
  if (kWord & kCpuAvx2) done += SwapBytePairsAvx2(dst + done, src + done, 2 * width - done);
  if (kWord & kCpuSse2) done += SwapBytePairsSse2(dst + done, src + done, 2 * width - done);
#endif
  UyvyRowToYuy2C(dst + done, src + done, width - done / 2);
}

// The entries are positional and must follow the field order of YuvRowKernels.
template <uint32_t kWord>
constexpr YuvRowKernels kKernelsOfWord = {RowsToBGR24<kWord>,
                                          Row444ToBGR24<kWord>,
                                          GreyToBGR24<kWord>,
                                          PackedToBGR24<kWord, false>,
                                          PackedToBGR24<kWord, true>,
                                          PlanarToYuy2<kWord>,
                                          Row444ToYuy2<kWord>,
                                          Mean2x2<kWord>,
                                          SwapPairs<kWord>};
constexpr YuvRowKernels kYuvRowKernelsC = kKernelsOfWord<0>;
// Each tier's word includes the bits of the tiers below it, so its wrappers cascade through every
// narrower form before the C tail.
constexpr YuvRowKernels kYuvRowKernelsSse2 = kKernelsOfWord<kCpuSse2>;
constexpr YuvRowKernels kYuvRowKernelsAvx2 = kKernelsOfWord<kCpuSse2 | kCpuAvx2>;
constexpr YuvRowKernels kYuvRowKernelsAvx512 = kKernelsOfWord<kCpuSse2 | kCpuAvx2 | kCpuAvx512>;

}  // namespace

YuvRowKernels YuvRowKernelsFor(uint32_t features) {
  // The highest tier bit present picks the table.
  if (features & kCpuAvx512) return kYuvRowKernelsAvx512;
  if (features & kCpuAvx2) return kYuvRowKernelsAvx2;
  if (features & kCpuSse2) return kYuvRowKernelsSse2;
  return kYuvRowKernelsC;
}

// Calls made before InitYuvRowKernels run the C forms.
YuvRowKernels YuvRowDsp = kYuvRowKernelsC;

void InitYuvRowKernels() { YuvRowDsp = YuvRowKernelsFor(CpuFeatures()); }

}  // namespace norvex
