// 5x5 filters of one 8-bit plane: smoothing plus cored detail for luma, smoothing for chroma.
// The outer two rows and columns are copied unchanged.
#pragma once

#include <cstdint>

#include "codec/camera/frame/decoder_record.h"

namespace norvex {

void FilterLumaPlane(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);
void FilterChromaPlane(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);

// The same bytes sample by sample (the references of the vector forms).
void FilterLumaPlanePlain(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);
void FilterChromaPlanePlain(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width,
                            int32_t height);

}  // namespace norvex
