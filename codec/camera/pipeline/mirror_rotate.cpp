#include "codec/camera/pipeline/mirror_rotate.h"

#include <cstddef>
#include <utility>

#include "codec/camera/pipeline/x86/mirror_rotate_simd.h"
#include "codec/core/cpu_features.h"

namespace norvex {

namespace {

// Pair a (Y0 U Y1 V) goes where b was, mirrored, and b where a was.
inline void SwapMirroredPairs(uint8_t* a, uint8_t* b) {
  const uint8_t a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
  a[0] = b[2];
  a[1] = b[1];
  a[2] = b[0];
  a[3] = b[3];
  b[0] = a2;
  b[1] = a1;
  b[2] = a0;
  b[3] = a3;
}

// Row a becomes row b mirrored and row b becomes row a mirrored; a == b mirrors one row.
void SwapMirroredRows(uint8_t* a, uint8_t* b, size_t pairs) {
  if (a == b) {
    for (size_t p = 0; p < pairs / 2; ++p) SwapMirroredPairs(a + 4 * p, a + 4 * (pairs - 1 - p));
    if (pairs & 1) std::swap(a[4 * (pairs / 2)], a[4 * (pairs / 2) + 2]);
    return;
  }
  for (size_t p = 0; p < pairs; ++p) SwapMirroredPairs(a + 4 * p, b + 4 * (pairs - 1 - p));
}

void MirrorBGR24RowC(uint8_t* row, size_t width) {
  for (size_t l = 0, r = width - 1; l < r; ++l, --r) {
    std::swap(row[3 * l], row[3 * r]);
    std::swap(row[3 * l + 1], row[3 * r + 1]);
    std::swap(row[3 * l + 2], row[3 * r + 2]);
  }
}

}  // namespace

MirrorKernels MirrorKernelsFor(uint32_t features) {
  MirrorKernels k{MirrorBGR24RowC};
#if defined(__x86_64__)
  if (features & kCpuAvx512) k.mirrorBGR24Row = MirrorBGR24RowAvx512;
#endif
  (void)features;
  return k;
}

MirrorKernels MirrorDsp = {MirrorBGR24RowC};

void InitMirrorKernels() { MirrorDsp = MirrorKernelsFor(CpuFeatures()); }

void MirrorBGR24With(const MirrorKernels& kernels, uint8_t* image, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return;
  const size_t w = size_t(width);
  for (size_t y = 0; y < size_t(height); ++y) kernels.mirrorBGR24Row(image + 3 * w * y, w);
}

void MirrorBGR24(uint8_t* image, int32_t width, int32_t height) { MirrorBGR24With(MirrorDsp, image, width, height); }

void MirrorBGR24C(uint8_t* image, int32_t width, int32_t height) {
  MirrorBGR24With(MirrorKernelsFor(0), image, width, height);
}

void MirrorYUY2(uint8_t* image, int32_t width, int32_t height) {
  if (width < 2 || height <= 0) return;
  const size_t stride = 2 * size_t(width), pairs = size_t(width / 2);
  for (size_t y = 0; y < size_t(height); ++y) SwapMirroredRows(image + y * stride, image + y * stride, pairs);
}

void RotateYUY2(uint8_t* image, int32_t width, int32_t height) {
  if (width < 2 || height <= 0) return;
  const size_t stride = 2 * size_t(width), pairs = size_t(width / 2), h = size_t(height);
  // Rows are exchanged pairwise, so no scratch row is needed; an odd middle row is mirrored alone.
  for (size_t i = 0; i < (h + 1) / 2; ++i) SwapMirroredRows(image + i * stride, image + (h - 1 - i) * stride, pairs);
}

}  // namespace norvex
