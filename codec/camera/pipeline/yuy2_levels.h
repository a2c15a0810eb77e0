// Black-point stretch of the luma of a YUY2 picture from its histogram.
#pragma once

#include <cstdint>

#include "codec/camera/frame/decoder_record.h"

namespace norvex {

// dst = src (width x height YUY2) with stretched luma; dst may equal src. The threshold is
// decoder->autoLevelThreshold in 1/2048 of the luma samples: 0, or above 2028, copies the picture.
// Counts go to decoder->levelCounts[0].
void AutoLevelsYUY2(QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);

}  // namespace norvex
