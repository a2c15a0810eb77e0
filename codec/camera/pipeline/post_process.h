// The last colour step of the mosaic and packed 4:4:4 frames: tone curve, a common black-point
// stretch and, unless the picture shows a green or blue cast, the saturation matrix.
#pragma once

#include <cstdint>

#include "codec/camera/frame/decoder_record.h"

namespace norvex {

// Works in place on width x height BGR24 pixels. Lowers decoder->autoLevelThreshold by 10 (to 0 at
// 10 or less) and clears decoder->colorEnhance on a cast. Pictures of fewer than 2 pixels are left
// as they are.
void PostProcessBGR24(QJPGDecoder* decoder, uint8_t* picture, int32_t width, int32_t height);
// The same bytes pixel by pixel through the curves and the matrix (the reference of the fast form).
void PostProcessBGR24Plain(QJPGDecoder* decoder, uint8_t* picture, int32_t width, int32_t height);

}  // namespace norvex
