// Chroma smoothing of an I420 picture (the packed 4:4:4 high-quality path).
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/camera/frame/decoder_record.h"

namespace norvex {

// The smoothing's kernel family: d[x] = (above[x] + below[x] + row[x - 1] + row[x] + row[x + 1]) / 5 for
// x = 0 .. n - 1 (row[-1] and row[n] readable).
struct ChromaSmoothKernels {
  void (*crossMeans)(uint8_t* d, const uint8_t* above, const uint8_t* row, const uint8_t* below, size_t n);
};
ChromaSmoothKernels ChromaSmoothKernelsFor(uint32_t features);
extern ChromaSmoothKernels ChromaSmoothDsp;  // filled from CpuFeatures() at start-up
void InitChromaSmoothKernels();

// dst = src with the Y plane copied and each chroma plane smoothed: 3-tap means along the first and
// last rows, 5-point crosses inside, the first and last sample of every row kept.
void SmoothChromaI420(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);
// SmoothChromaI420 without the Y plane: dst's chroma planes only (its Y plane is not written).
void SmoothChromaI420Planes(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width,
                            int32_t height);
// The same through a given table; the C form (the reference) through the C table.
void SmoothChromaI420With(const ChromaSmoothKernels& kernels, const QJPGDecoder* decoder, uint8_t* dst,
                          const uint8_t* src, int32_t width, int32_t height);
void SmoothChromaI420C(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);

}  // namespace norvex
