#include "codec/camera/pipeline/tone_curve.h"

#include <algorithm>

namespace norvex {

void BuildToneLut(QJPGDecoder* decoder) {
  // 64 bits: the level is a 32-bit override and the last segment's products outgrow 32 bits.
  const int64_t L = decoder->toneLevel;
  for (int i = 0; i < 256; ++i) {
    int64_t v;
    if (L < 1230) {
      v = (L * ToneCurve1[i] + (1230 - L) * i + 615) / 1230;
    } else if (L < 2050) {
      v = (ToneCurve1[i] * (2050 - L) + ToneCurve2[i] * (L - 1230) + 410) / 820;
    } else if (L < 2870) {
      v = (ToneCurve2[i] * (2870 - L) + ToneCurve3[i] * (L - 2050) + 410) / 820;
    } else {
      v = (ToneCurve3[i] * (4096 - L) + ToneCurve4[i] * (L - 2870) + 613) / 1226;
    }
    decoder->toneLut[i] = static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
  }
}

}  // namespace norvex
