#include "codec/camera/pipeline/chroma_smooth.h"

#include <cstddef>
#include <cstring>

namespace norvex {

namespace {

void SmoothPlane(uint8_t* dst, const uint8_t* src, size_t cw, size_t ch) {
  for (size_t y = 0; y < ch; ++y) {
    const uint8_t* s = src + y * cw;
    uint8_t* d = dst + y * cw;
    d[0] = s[0];
    d[cw - 1] = s[cw - 1];
    const bool edgeRow = y == 0 || y == ch - 1;
    for (size_t x = 1; x + 1 < cw; ++x) {
      if (edgeRow) {
        d[x] = static_cast<uint8_t>((s[x - 1] + s[x] + s[x + 1]) / 3);
      } else {
        const uint8_t* above = s - cw;  // its own row pointer: s[x - cw] would wrap as an unsigned index
        const uint8_t* below = s + cw;
        d[x] = static_cast<uint8_t>((above[x] + below[x] + s[x - 1] + s[x] + s[x + 1]) / 5);
      }
    }
  }
}

}  // namespace

void SmoothChromaI420(const QJPGDecoder* /*decoder*/, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  if (width < 2 || height < 2) return;
  const size_t luma = size_t(width) * size_t(height);
  const size_t cw = size_t(width / 2), ch = size_t(height / 2);
  std::memcpy(dst, src, luma);
  SmoothPlane(dst + luma, src + luma, cw, ch);
  SmoothPlane(dst + luma + cw * ch, src + luma + cw * ch, cw, ch);
}

}  // namespace norvex
