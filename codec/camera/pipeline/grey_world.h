// Grey-world white balance of 4:2:2 frames, measured on the decoder's DC thumbnail.
#pragma once

#include <cstdint>

#include "codec/camera/frame/decoder_record.h"

namespace norvex {

// Removes the mean chroma cast of the thumbnail cells (Y0, Y1, U, V per 16 x 8 MCU, in bufferB)
// that look grey enough from the YUY2 picture in bufferA (decodeWidth x decodeHeight). Nothing
// changes when no cell counts.
void GreyWorldBalance(QJPGDecoder* decoder);

}  // namespace norvex
