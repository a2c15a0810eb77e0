// In-place mirrors of BGR24 and YUY2 pictures and the 180-degree turn of a YUY2 picture.
#pragma once

#include <cstdint>

namespace norvex {

// Reverses the pixel order of every row.
void MirrorBGR24(uint8_t* image, int32_t width, int32_t height);

// Reverses the pixel order of every row: pairs in reverse order, the two luma samples of each pair
// exchanged, each pair keeping its own U and V.
void MirrorYUY2(uint8_t* image, int32_t width, int32_t height);

// Turns the picture by 180 degrees: rows reversed top to bottom, each one mirrored.
void RotateYUY2(uint8_t* image, int32_t width, int32_t height);

}  // namespace norvex
