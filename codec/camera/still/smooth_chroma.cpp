/*
 * Copies Y and smooths both chroma planes of a 4:2:0 picture into another buffer. Interior samples
 * become the mean of a plus-shaped group of five. The first and last rows use a three-sample
 * horizontal mean. The first and last columns are copied unchanged.
 */
#include <cstddef>
#include <cstring>

#include "codec/camera/still/still_steps.h"

namespace norvex::still {

namespace {

void SmoothPlane(uint8_t* d, const uint8_t* s, ptrdiff_t cw, ptrdiff_t ch) {
  if (cw <= 0) return;
  for (ptrdiff_t y = 0; y < ch; ++y) {
    const uint8_t* row = s + y * cw;
    uint8_t* out = d + y * cw;
    out[0] = row[0];
    out[cw - 1] = row[cw - 1];
    const bool edge = y == 0 || y == ch - 1;
    for (ptrdiff_t x = 1; x < cw - 1; ++x) {
      const int across = row[x - 1] + row[x] + row[x + 1];
      out[x] = static_cast<uint8_t>(edge ? across / 3 : (across + row[x - cw] + row[x + cw]) / 5);
    }
  }
}

}  // namespace

void SmoothChroma(PipelineContext* c, uint8_t* dst, const uint8_t* src) {
  const size_t W = c->width, H = c->height, area = W * H;
  const ptrdiff_t cw = ptrdiff_t(W / 2), ch = ptrdiff_t(H / 2);
  std::memcpy(dst, src, area);
  SmoothPlane(dst + area, src + area, cw, ch);
  // V starts at 5/4 of the area, after Y (the area) and U (a quarter of it).
  SmoothPlane(dst + (5 * area >> 2), src + (5 * area >> 2), cw, ch);
}

}  // namespace norvex::still
