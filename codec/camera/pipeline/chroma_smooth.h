// Chroma smoothing of an I420 picture (the packed 4:4:4 high-quality path).
#pragma once

#include <cstdint>

#include "codec/camera/frame/decoder_record.h"

namespace norvex {

// dst = src with the Y plane copied and each chroma plane smoothed: 3-tap means along the first and
// last rows, 5-point crosses inside, the first and last sample of every row kept.
void SmoothChromaI420(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);

}  // namespace norvex
