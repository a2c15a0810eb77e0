// In-place mirrors of BGR24 and YUY2 pictures and the 180-degree turn of a YUY2 picture.
#pragma once

#include <cstddef>
#include <cstdint>

namespace norvex {

// The row kernel family of MirrorBGR24: one whole row of width pixels in place.
struct MirrorKernels {
  void (*mirrorBGR24Row)(uint8_t* row, size_t width);
};
MirrorKernels MirrorKernelsFor(uint32_t features);
extern MirrorKernels MirrorDsp;  // filled from CpuFeatures() at start-up
void InitMirrorKernels();

// Reverses the pixel order of every row.
void MirrorBGR24(uint8_t* image, int32_t width, int32_t height);
// The same through a given table; the C form (pixel swaps, the reference) through the C table.
void MirrorBGR24With(const MirrorKernels& kernels, uint8_t* image, int32_t width, int32_t height);
void MirrorBGR24C(uint8_t* image, int32_t width, int32_t height);

// Reverses the pixel order of every row: pairs in reverse order, the two luma samples of each pair
// exchanged, each pair keeping its own U and V.
void MirrorYUY2(uint8_t* image, int32_t width, int32_t height);

// Turns the picture by 180 degrees: rows reversed top to bottom, each one mirrored.
void RotateYUY2(uint8_t* image, int32_t width, int32_t height);

}  // namespace norvex
