// Frame copies from the common capture layouts to YUY2 and to bottom-up BGR24 (rows of exactly 3·W).
#include <cstddef>
#include <cstdint>

#include "codec/color/convert/yuv_rows.h"
#include "codec/norvex.h"

namespace norvex {
namespace {

// Even width of at least 2; planar 4:2:0 input also needs an even height of at least 2.
bool Fits(uint32_t width, uint32_t height, bool planar) {
  // A width below 2 or an odd width, or a height of 0, is rejected, and the entry points below
  // then leave dst untouched.
  if (width < 2 || (width & 1) != 0 || height < 1) return false;
  // Planar rows share chroma rows in pairs, so the height must be even; a 6x3 frame fits the
  // packed layouts but not planar.
  return !planar || (height & 1) == 0;
}

// Points into one contiguous 4:2:0 frame: w·h luma bytes, then two chroma planes of cw·(h/2) bytes
// each.
struct Planar420 {
  const uint8_t *y, *cb, *cr;
  size_t w, h, cw;
  // swapChroma: the Cr plane comes first (YV12).
  Planar420(const uint8_t* src, uint32_t width, uint32_t height, bool swapChroma)
      : y(src), w(width), h(height), cw(width / 2) {
    const uint8_t* first = src + w * h;
    // For a 4x2 frame, luma fills bytes 0-7, the first chroma plane starts at 8 and the second at
    // 8 + 2·1 = 10.
    const uint8_t* second = first + cw * (h / 2);
    cb = swapChroma ? second : first;
    cr = swapChroma ? first : second;
  }
};

void Planar420ToYuy2(uint8_t* dst, const Planar420& p) {
  for (size_t r = 0; r < p.h; ++r) {
    // Rows 2k and 2k+1 share chroma row k; output rows are 2·w bytes and keep top-down order.
    const size_t c = (r / 2) * p.cw;
    PlanarRowToYuy2(dst + 2 * r * p.w, p.y + r * p.w, p.cb + c, p.cr + c, p.w);
  }
}

void Planar420ToBGR24(uint8_t* dst, const Planar420& p) {
  const size_t stride = 3 * p.w;
  for (size_t r = 0; r < p.h; r += 2) {
    const size_t c = (r / 2) * p.cw;
    // Each row pair is written bottom-up: for h = 4, source rows 0 and 1 land in output rows 3 and
    // 2, and rows 2 and 3 land in rows 1 and 0.
    YuvRowsToBGR24(dst + (p.h - 1 - r) * stride, dst + (p.h - 2 - r) * stride, p.y + r * p.w, p.y + (r + 1) * p.w,
                   p.cb + c, p.cr + c, p.w);
  }
}

template <void (*Row)(uint8_t*, const uint8_t*, size_t)>
void PackedToBGR24(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height) {
  const size_t w = width, h = height;
  // Source rows are 2·w packed bytes; output rows are 3·w bytes in reverse order.
  for (size_t r = 0; r < h; ++r) Row(dst + (h - 1 - r) * 3 * w, src + r * 2 * w, w);
}

}  // namespace
}  // namespace norvex

using norvex::Fits;
using norvex::Planar420;

extern "C" {

void NORVEX_API DDCopy_YV12toYUY2(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height) {
  if (Fits(width, height, true)) norvex::Planar420ToYuy2(dst, Planar420(src, width, height, true));
}

void NORVEX_API DDCopy_I420toYUY2(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height) {
  if (Fits(width, height, true)) norvex::Planar420ToYuy2(dst, Planar420(src, width, height, false));
}

void NORVEX_API DDCopy_UYVYtoYUY2(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height) {
  if (!Fits(width, height, false)) return;
  // The pair swap ignores row boundaries, so one call covers width·height pixels, and the size_t
  // product keeps that count from wrapping in 32 bits.
  norvex::UyvyRowToYuy2(dst, src, size_t{width} * height);  // the frame as one row
}

void NORVEX_API DDCopy_YV12toRGB(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height) {
  if (Fits(width, height, true)) norvex::Planar420ToBGR24(dst, Planar420(src, width, height, true));
}

void NORVEX_API DDCopy_I420toRGB(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height) {
  if (Fits(width, height, true)) norvex::Planar420ToBGR24(dst, Planar420(src, width, height, false));
}

void NORVEX_API DDCopy_UYVYtoRGB(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height) {
  if (Fits(width, height, false)) norvex::PackedToBGR24<norvex::UyvyRowToBGR24>(dst, src, width, height);
}

void NORVEX_API DDCopy_YUY2toRGB(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height) {
  if (Fits(width, height, false)) norvex::PackedToBGR24<norvex::Yuy2RowToBGR24>(dst, src, width, height);
}

}  // extern "C"
