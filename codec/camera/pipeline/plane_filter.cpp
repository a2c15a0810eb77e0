/*
 * Filters one 8-bit plane with a separable 5-tap kernel, -1 3 8 3 -1 in each direction (144 in
 * all), and keeps a two-sample border unchanged. Luma planes also add cored horizontal and
 * vertical detail, while chroma planes take only the smooth value. FilterPlane runs the table's
 * filterRows over the inner area and then copies the border from src. PlaneFilterDsp holds the C
 * table until InitPlaneFilterKernels chooses one from the CPU features.
 */
#include "codec/camera/pipeline/plane_filter.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "codec/camera/frame/clamp_tables.h"
#include "codec/camera/pipeline/x86/plane_filter_simd.h"
#include "codec/core/cpu_features.h"

namespace norvex {

namespace {

constexpr int kTaps[5] = {-1, 3, 8, 3, -1};

// Detail beyond +-10 survives; positive detail is halved.
inline int Core(int x) {
  // Core(30) is 10 and Core(-30) is -20: small detail is dropped, and positive detail is damped
  // more than negative.
  if (x > 10) return std::min((x - 10) >> 1, 127);
  if (x < -10) return std::max(x + 10, -128);
  return 0;
}

// Samples x = from .. width - 3 of the inner rows 2 .. height - 3.
template <bool kDetail>
void FilterSamples(uint8_t* dst, const uint8_t* src, size_t w, size_t h, size_t from) {
  const uint8_t* clamp = SampleClamp();
  const ptrdiff_t W = ptrdiff_t(w);
  for (size_t y = 2; y + 2 < h; ++y) {
    const uint8_t* s = src + y * w;
    uint8_t* d = dst + y * w;
    for (size_t x = from; x + 2 < w; ++x) {
      int rows[5], cols[5];
      for (int k = 0; k < 5; ++k) {
        // rows[k] filters row y + k - 2 horizontally at x and cols[k] filters column x + k - 2
        // vertically; weighting rows by kTaps gives the 2D kernel.
        const uint8_t* r = s + x + (k - 2) * W;
        rows[k] = -r[-2] + 3 * r[-1] + 8 * r[0] + 3 * r[1] - r[2];
        const uint8_t* c = s + x + (k - 2);
        cols[k] = -c[-2 * W] + 3 * c[-W] + 8 * c[0] + 3 * c[W] - c[2 * W];
      }
      int sum = 0;
      for (int k = 0; k < 5; ++k) sum += kTaps[k] * rows[k];
      // Integer division truncates toward zero, so a negative sum moves up toward zero.
      const int smooth = sum / 144;
      if constexpr (kDetail) {
        // The second difference of the horizontally filtered rows measures vertical change; 24 is
        // twice the 1D tap sum of 12.
        const int vertical = (2 * rows[2] - rows[0] - rows[4]) / 24;
        const int horizontal = (2 * cols[2] - cols[0] - cols[4]) / 24;
        d[x] = static_cast<uint8_t>(std::clamp(smooth + Core(vertical) + Core(horizontal), 0, 255));
      } else {
        // Without detail, the clamp table saturates smooth into 0..255.
        d[x] = clamp[smooth];
      }
    }
  }
}

void FilterSamples(uint8_t* dst, const uint8_t* src, size_t w, size_t h, size_t from, bool detail) {
  if (detail) {
    FilterSamples<true>(dst, src, w, h, from);
  } else {
    FilterSamples<false>(dst, src, w, h, from);
  }
}

// The C form, the reference.
void FilterRowsC(uint8_t* dst, const uint8_t* src, size_t w, size_t h, bool detail) {
  FilterSamples(dst, src, w, h, 2, detail);
}

#if defined(__x86_64__)
// A vector form's rows, then the C form for the samples they leave (the same in every row).
template <size_t (*kRows)(uint8_t*, const uint8_t*, size_t, size_t, bool)>
void FilterRowsThenC(uint8_t* dst, const uint8_t* src, size_t w, size_t h, bool detail) {
  // kRows returns the first column it did not write, the same in every inner row, and the C
  // samples finish each row from there.
  FilterSamples(dst, src, w, h, kRows(dst, src, w, h, detail), detail);
}
#endif

template <bool kDetail>
void FilterPlane(const PlaneFilterKernels& kernels, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  // Non-positive sizes write nothing.
  if (width <= 0 || height <= 0) return;
  const size_t w = size_t(width), h = size_t(height);
  // Below 5 in either dimension no sample has the two-sample margin, so the plane is copied
  // unfiltered.
  if (w < 5 || h < 5) {
    std::memcpy(dst, src, w * h);
    return;
  }
  // The filter reads neighbours from src while it writes dst, so the two must not overlap.
  kernels.filterRows(dst, src, w, h, kDetail);
  for (size_t y = 0; y < h; ++y) {
    const uint8_t* s = src + y * w;
    uint8_t* d = dst + y * w;
    // The two rows at the top and bottom and the two columns at each side keep their source
    // values.
    if (y < 2 || y + 2 >= h) {
      std::memcpy(d, s, w);
    } else {
      d[0] = s[0], d[1] = s[1], d[w - 2] = s[w - 2], d[w - 1] = s[w - 1];
    }
  }
}

}  // namespace

PlaneFilterKernels PlaneFilterKernelsFor(uint32_t features) {
  PlaneFilterKernels k{FilterRowsC};
#if defined(__x86_64__)
  if (features & kCpuAvx2) k.filterRows = FilterRowsThenC<FilterRowsAvx2>;
  // AVX-512 is tested after AVX2 and replaces it when both are present.
  if (features & kCpuAvx512) k.filterRows = FilterRowsThenC<FilterRowsAvx512>;
#endif
  (void)features;
  return k;
}

PlaneFilterKernels PlaneFilterDsp = {FilterRowsC};

void InitPlaneFilterKernels() { PlaneFilterDsp = PlaneFilterKernelsFor(CpuFeatures()); }

void FilterLumaPlaneWith(const PlaneFilterKernels& kernels, const QJPGDecoder* /*decoder*/, uint8_t* dst,
                         const uint8_t* src, int32_t width, int32_t height) {
  // Luma takes the detail path; FilterChromaPlaneWith below takes the smooth value only.
  FilterPlane<true>(kernels, dst, src, width, height);
}

void FilterChromaPlaneWith(const PlaneFilterKernels& kernels, const QJPGDecoder* /*decoder*/, uint8_t* dst,
                           const uint8_t* src, int32_t width, int32_t height) {
  FilterPlane<false>(kernels, dst, src, width, height);
}

void FilterLumaPlane(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  FilterLumaPlaneWith(PlaneFilterDsp, decoder, dst, src, width, height);
}

void FilterChromaPlane(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  FilterChromaPlaneWith(PlaneFilterDsp, decoder, dst, src, width, height);
}

void FilterLumaPlaneC(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  FilterLumaPlaneWith(PlaneFilterKernelsFor(0), decoder, dst, src, width, height);
}

void FilterChromaPlaneC(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  FilterChromaPlaneWith(PlaneFilterKernelsFor(0), decoder, dst, src, width, height);
}

}  // namespace norvex
