// Colour conversions of the camera pipeline between BGR24, I420, YUY2 and planar 4:4:4, in 4096ths.
// I420 is the Y plane of width x height, then U and V of (width/2) x (height/2); odd last columns and
// rows are not converted.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/camera/frame/decoder_record.h"

namespace norvex {

// The row kernel family of the conversions: each entry converts a whole row (the C forms pair by
// pair through the tables, the vector forms in steps and the C form for the rest).
struct YccConvertKernels {
  void (*yuy2RowToBGR24)(uint8_t* dst, const uint8_t* src, size_t pairs);
  void (*i420RowToBGR24)(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v, size_t pairs);
  // Both luma rows of one chroma row (I420 rows 2r and 2r + 1).
  void (*i420RowsToBGR24)(uint8_t* d0, uint8_t* d1, const uint8_t* y0, const uint8_t* y1, const uint8_t* u,
                          const uint8_t* v, size_t pairs);
  // Planar 4:4:4: width pixels (not pairs).
  void (*yuv444RowToBGR24)(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v, size_t width);
  // Packed Y Cb Cr pixels through the camera matrix (PackedYCbCrToBGR24): rows rows of width pixels, the
  // source rows one after another, the destination rows dstStride bytes apart.
  void (*packedYccRowsToBGR24)(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* src, size_t width, size_t rows);
  // BGR24ToI420: two rows to two luma rows and a chroma row, blocks 2 x 2 blocks.
  void (*bgr24RowsToI420)(uint8_t* y0, uint8_t* y1, uint8_t* cb, uint8_t* cr, const uint8_t* src0, const uint8_t* src1,
                          size_t blocks);
  // MosaicToBayer and MosaicToBGR24Half: one row of cells.
  void (*mosaicRowsToBayer)(uint8_t* d0, uint8_t* d1, const uint8_t* s0, const uint8_t* s1, size_t cells);
  void (*mosaicRowsToBGR24Half)(uint8_t* dst, const uint8_t* s0, const uint8_t* s1, size_t cells);
};
YccConvertKernels YccConvertKernelsFor(uint32_t features);
extern YccConvertKernels YccConvertDsp;  // filled from CpuFeatures() at start-up
void InitYccConvertKernels();

// BGR24 to I420: luma rounded, chroma of the four pixels of each 2x2 block averaged with rounding.
void BGR24ToI420(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);
void BGR24ToI420With(const YccConvertKernels& kernels, const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src,
                     int32_t width, int32_t height);
void BGR24ToI420C(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);

// I420, YUY2 or planar 4:4:4 to BGR24; all three share the per-pixel rule of YccPixel below.
void I420ToBGR24(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);
void YUY2ToBGR24(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);
// The same through a given table; the C forms (pixel pair by pixel pair, the references) through the C table.
void I420ToBGR24With(const YccConvertKernels& kernels, const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src,
                     int32_t width, int32_t height);
void YUY2ToBGR24With(const YccConvertKernels& kernels, const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src,
                     int32_t width, int32_t height);
void I420ToBGR24C(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);
void YUY2ToBGR24C(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);
// The Cb and Cr planes start decoder->decodePixels and 2 x decodePixels bytes after the Y plane.
void YUV444ToBGR24(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);
void YUV444ToBGR24With(const YccConvertKernels& kernels, const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src,
                       int32_t width, int32_t height);
void YUV444ToBGR24C(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);

// The three conversions followed by FlipImageRows(dst, width, height, 3), the same bytes in one pass
// (rows written bottom-up) wherever every row is converted whole.
void I420ToBGR24BottomUp(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);
// I420ToBGR24BottomUp from planes apart: Y (width x height), U and V ((width / 2) x (height / 2)).
void I420PlanesToBGR24BottomUp(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* y, const uint8_t* u,
                               const uint8_t* v, int32_t width, int32_t height);
void YUY2ToBGR24BottomUp(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);
void YUV444ToBGR24BottomUp(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);

// YUY2 to I420: luma copied, chroma of two rows averaged (truncating).
void YUY2ToI420(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);

}  // namespace norvex
