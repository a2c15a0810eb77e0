// Colour conversions of the camera pipeline between BGR24, I420, YUY2 and planar 4:4:4, in 4096ths.
// I420 is the Y plane of width x height, then U and V of (width/2) x (height/2); odd last columns and
// rows are not converted.
#pragma once

#include <cstdint>

#include "codec/camera/frame/decoder_record.h"

namespace norvex {

// BGR24 to I420: luma rounded, chroma of the four pixels of each 2x2 block averaged with rounding.
void BGR24ToI420(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);

// I420, YUY2 or planar 4:4:4 to BGR24; all three share the per-pixel rule of YccPixel below.
void I420ToBGR24(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);
void YUY2ToBGR24(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);
// The same bytes pixel pair by pixel pair (the references of the vector forms).
void I420ToBGR24Plain(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);
void YUY2ToBGR24Plain(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);
// The Cb and Cr planes start decoder->decodePixels and 2 x decodePixels bytes after the Y plane.
void YUV444ToBGR24(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);

// YUY2 to I420: luma copied, chroma of two rows averaged (truncating).
void YUY2ToI420(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);

}  // namespace norvex
