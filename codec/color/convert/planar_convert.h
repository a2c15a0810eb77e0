// Converters from the JPEG decoder's planar YUV layouts to BGR24 bitmaps, I420 and YUY2.
// Every converter takes (dst, src, width, height); sizes outside a converter's contract write nothing.
#pragma once

#include <cstdint>

namespace norvex {

using PlanarConverter = void (*)(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);

void GreyToBGR24(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);
void Yuv420ToBGR24(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);
void Yuv422ToBGR24(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);
void Yuv444ToBGR24(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);
void I422ToI420(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);
void YUV444ToI420(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);
void GreyToI420(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);
void YUV444ToYUY2(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);
void I422ToYUY2(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);
void I420ToYUY2(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);
void GreyToYUY2(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);

// Indexed by JpgSamplingKind (0 4:2:0, 1 4:2:2, 2 4:4:4, 3 grey); a null entry means no conversion
// (I420 output of 4:2:0 copies the planes).
extern const PlanarConverter kToBGR24ByKind[4];
extern const PlanarConverter kToI420ByKind[4];
extern const PlanarConverter kToYuy2ByKind[4];

// Row stride of a 24-bit device-independent bitmap.
inline int64_t BGR24Stride(int64_t width) { return ((24 * width + 31) >> 3) & ~int64_t{3}; }

}  // namespace norvex
