/*
 * Smooths the two chroma planes of an I420 picture, optionally copying the Y plane first. Every
 * public entry point goes through SmoothChroma, which finds the U and V planes after the luma and
 * runs SmoothPlane on each. SmoothPlane handles the first and last sample of each row and the
 * first and last rows itself, and hands each inner row's span to the crossMeans kernel of the
 * chosen table. ChromaSmoothDsp holds the C table until InitChromaSmoothKernels replaces it from
 * the CPU features, so calls made before that use the C row.
 */
#include "codec/camera/pipeline/chroma_smooth.h"

#include <cstddef>
#include <cstring>

#include "codec/camera/pipeline/x86/chroma_smooth_simd.h"
#include "codec/core/cpu_features.h"

namespace norvex {

namespace {

// The C row, the reference.
void CrossMeansC(uint8_t* d, const uint8_t* above, const uint8_t* row, const uint8_t* below, size_t n) {
  const uint8_t* left = row - 1;  // its own pointer: row[x - 1] at x = 0 wraps as an unsigned index
  for (size_t x = 0; x < n; ++x) {
    d[x] = static_cast<uint8_t>((above[x] + below[x] + left[x] + row[x] + row[x + 1]) / 5);
  }
}

#if defined(__x86_64__)
// The AVX-512 steps, then the C row for rows they leave.
void CrossMeansAvx512Row(uint8_t* d, const uint8_t* above, const uint8_t* row, const uint8_t* below, size_t n) {
  // The vector row returns how many samples it wrote, and the C row finishes the remaining n -
  // done, so n need not be a multiple of the vector width.
  const size_t done = CrossMeansAvx512(d, above, row, below, n);
  CrossMeansC(d + done, above + done, row + done, below + done, n - done);
}
#endif

void SmoothPlane(const ChromaSmoothKernels& kernels, uint8_t* dst, const uint8_t* src, size_t cw, size_t ch) {
  for (size_t y = 0; y < ch; ++y) {
    const uint8_t* s = src + y * cw;
    uint8_t* d = dst + y * cw;
    d[0] = s[0];
    d[cw - 1] = s[cw - 1];
    // With ch == 1 the single row is both first and last and takes this 3-tap path, because the
    // cross needs a row above and a row below.
    if (y == 0 || y == ch - 1) {
      for (size_t x = 1; x + 1 < cw; ++x) d[x] = static_cast<uint8_t>((s[x - 1] + s[x] + s[x + 1]) / 3);
      continue;
    }
    const uint8_t* above = s - cw;  // its own row pointer: s[x - cw] would wrap as an unsigned index
    const uint8_t* below = s + cw;
    // The kernel covers columns 1 .. cw - 2, so its row[-1] and row[n] are the kept edge samples;
    // a cw of 1 or 2 gives n = 0.
    kernels.crossMeans(d + 1, above + 1, s + 1, below + 1, cw < 2 ? 0 : cw - 2);
  }
}

}  // namespace

ChromaSmoothKernels ChromaSmoothKernelsFor(uint32_t features) {
  ChromaSmoothKernels k{CrossMeansC};
#if defined(__x86_64__)
  if (features & kCpuAvx512) k.crossMeans = CrossMeansAvx512Row;
#endif
  (void)features;
  return k;
}

ChromaSmoothKernels ChromaSmoothDsp = {CrossMeansC};

void InitChromaSmoothKernels() { ChromaSmoothDsp = ChromaSmoothKernelsFor(CpuFeatures()); }

namespace {

void SmoothChroma(const ChromaSmoothKernels& kernels, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height,
                  bool copyLuma) {
  // Below 2 in either dimension a chroma plane would have no samples, so nothing is written.
  if (width < 2 || height < 2) return;
  const size_t luma = size_t(width) * size_t(height);
  // The plane sizes truncate: width 6 and height 4 give luma 24, cw 3 and ch 2, with U at offset
  // 24 and V at offset 30.
  const size_t cw = size_t(width / 2), ch = size_t(height / 2);
  if (copyLuma) std::memcpy(dst, src, luma);
  SmoothPlane(kernels, dst + luma, src + luma, cw, ch);
  SmoothPlane(kernels, dst + luma + cw * ch, src + luma + cw * ch, cw, ch);
}

}  // namespace

void SmoothChromaI420With(const ChromaSmoothKernels& kernels, const QJPGDecoder* /*decoder*/, uint8_t* dst,
                          const uint8_t* src, int32_t width, int32_t height) {
  SmoothChroma(kernels, dst, src, width, height, true);
}

void SmoothChromaI420Planes(const QJPGDecoder* /*decoder*/, uint8_t* dst, const uint8_t* src, int32_t width,
                            int32_t height) {
  SmoothChroma(ChromaSmoothDsp, dst, src, width, height, false);
}

void SmoothChromaI420(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  SmoothChromaI420With(ChromaSmoothDsp, decoder, dst, src, width, height);
}

void SmoothChromaI420C(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  SmoothChromaI420With(ChromaSmoothKernelsFor(0), decoder, dst, src, width, height);
}

}  // namespace norvex
