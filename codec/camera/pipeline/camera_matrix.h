// The camera matrix steps: the decoded mosaic cells (Y1 Cb / Cr Y2) to a Bayer picture or to BGR24,
// and packed Y Cb Cr pixels to BGR24.
#pragma once

#include <cstdint>

#include "codec/camera/frame/decoder_record.h"
#include "codec/camera/pipeline/ycc_convert.h"

namespace norvex {

// Each 2x2 cell of the width x height mosaic becomes the Bayer cell G R / B G.
void MosaicToBayer(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);
// MosaicToBayer followed by FlipImageRows(dst, width, height, 1), in one pass where every row is written.
void MosaicToBayerBottomUp(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);

// Each 2x2 cell of the width x height mosaic becomes one B, G, R pixel ((width/2) x (height/2) pixels).
void MosaicToBGR24Half(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);

// Both through a given table of the colour conversion family; the C forms through the C table.
void MosaicToBayerWith(const YccConvertKernels& kernels, const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src,
                       int32_t width, int32_t height);
void MosaicToBayerC(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);
void MosaicToBGR24HalfWith(const YccConvertKernels& kernels, const QJPGDecoder* decoder, uint8_t* dst,
                           const uint8_t* src, int32_t width, int32_t height);
void MosaicToBGR24HalfC(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);

// width x height pixels of 3 bytes Y, Cb, Cr to B, G, R through the camera matrix.
void PackedYCbCrToBGR24(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);
// PackedYCbCrToBGR24 followed by FlipImageRows(dst, width, height, 3), in one pass.
void PackedYCbCrToBGR24BottomUp(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width,
                                int32_t height);
// The same through a given table of the colour conversion family; the C form through the C table.
void PackedYCbCrToBGR24With(const YccConvertKernels& kernels, const QJPGDecoder* decoder, uint8_t* dst,
                            const uint8_t* src, int32_t width, int32_t height);
void PackedYCbCrToBGR24C(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);

}  // namespace norvex
