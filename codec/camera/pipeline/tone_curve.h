// The tone curve: four stored curves blended by the frame's tone level into the decoder's toneLut.
#pragma once

#include <cstdint>

#include "codec/camera/frame/decoder_record.h"

namespace norvex {

// Curves of levels 1230, 2050, 2870 and 4096; level 0 is the identity.
extern const uint8_t ToneCurve1[256];
extern const uint8_t ToneCurve2[256];
extern const uint8_t ToneCurve3[256];
extern const uint8_t ToneCurve4[256];

// Rewrites decoder->toneLut for decoder->toneLevel: the two neighbouring curves blended linearly and
// rounded; levels above 4096 continue the last segment, each entry clamped to 0..255.
void BuildToneLut(QJPGDecoder* decoder);

}  // namespace norvex
