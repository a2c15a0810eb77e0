/*
 * Converts planar 4:2:0, 4:2:2, 4:4:4 and grey pictures to bottom-up BGR24 bitmaps, to I420 and to
 * YUY2, using the row helpers of yuv_rows. Each function checks sizes with Fits and writes nothing
 * when they are refused. It then takes plane offsets from Geometry: the chroma planes follow luma,
 * Cb before Cr. The BGR24 writers put picture row r at bitmap row h-1-r with a padded stride,
 * visiting rows through EachRow, whose order depends on the picture's pixel count. Three tables
 * list the converters by source kind.
 */
#include "codec/color/convert/planar_convert.h"

#include <cstring>

#include "codec/color/convert/yuv_rows.h"

namespace norvex {

namespace {

// Plane geometry in size_t; valid only when the sizes passed Fits().
struct Planes {
  // lumaBytes is w*h, which is also the size of a full-resolution chroma plane.
  size_t w, h, lumaBytes;
};

// Width and height positive, and even where the layout pairs pixels.
bool Fits(int32_t width, int32_t height, bool evenWidth, bool evenHeight) {
  // Odd sizes are refused only where the output pairs columns or rows; grey to BGR24 takes any
  // positive size.
  if (width <= 0 || height <= 0) return false;
  if (evenWidth && (width & 1) != 0) return false;
  if (evenHeight && (height & 1) != 0) return false;
  return true;
}

Planes Geometry(int32_t width, int32_t height) {
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  return {w, h, w * h};
}

// Bottom-up bitmap row of picture row r.
uint8_t* BitmapRow(uint8_t* dst, const Planes& p, size_t stride, size_t r) { return dst + (p.h - 1 - r) * stride; }

// Bitmap rows use this stride, which may pad a row beyond 3 w bytes, so dst must hold h strides.
size_t Stride(const Planes& p) { return static_cast<size_t>(BGR24Stride(static_cast<int64_t>(p.w))); }

// Calls row(r) for the picture rows r = 0, step, 2 step, ... below p.h: from the bottom up for pictures
// of up to kBottomUpPixels, whose last rows a decoder has just written are then read while still in cache.
constexpr size_t kBottomUpPixels = size_t{1} << 21;
template <typename Row>
void EachRow(const Planes& p, size_t step, Row row) {
  // 1920 x 1080 (2073600 pixels) is visited bottom-up, and anything above 2097152 pixels top-down.
  if (p.lumaBytes <= kBottomUpPixels) {
    // The start is the first multiple of step at or above h. For h = 5 and step 2 it is 6, giving
    // rows 4, 2, 0; for h = 3 and step 1 it gives 2, 1, 0.
    for (size_t r = (p.h - 1) / step * step + step; r > 0;) row(r -= step);
  } else {
    for (size_t r = 0; r < p.h; r += step) row(r);
  }
}

}  // namespace

void GreyToBGR24(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  if (!Fits(width, height, false, false)) return;
  const Planes p = Geometry(width, height);
  const size_t stride = Stride(p);
  EachRow(p, 1, [&](size_t r) { GreyRowToBGR24(BitmapRow(dst, p, stride, r), src + r * p.w, p.w); });
}

void Yuv420ToBGR24(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  if (!Fits(width, height, true, true)) return;
  const Planes p = Geometry(width, height);
  const size_t stride = Stride(p), cw = p.w / 2;
  const uint8_t* cb = src + p.lumaBytes;
  // The 4:2:0 Cb plane holds cw x h/2 bytes, and Cr follows it.
  const uint8_t* cr = cb + cw * (p.h / 2);
  EachRow(p, 2, [&](size_t r) {
    const uint8_t* y = src + r * p.w;
    // One call writes two bitmap rows from luma rows r and r+1 and one chroma row. Row r+1 exists
    // because Fits demanded an even height.
    YuvRowsToBGR24(BitmapRow(dst, p, stride, r), BitmapRow(dst, p, stride, r + 1), y, y + p.w, cb + (r / 2) * cw,
                   cr + (r / 2) * cw, p.w);
  });
}

void Yuv422ToBGR24(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  if (!Fits(width, height, true, false)) return;
  const Planes p = Geometry(width, height);
  const size_t stride = Stride(p), cw = p.w / 2;
  const uint8_t* cb = src + p.lumaBytes;
  // 4:2:2 chroma planes are full height, so Cr starts after cw x h bytes.
  const uint8_t* cr = cb + cw * p.h;
  EachRow(p, 1, [&](size_t r) {
    // Null second-row pointers make the helper write a single row.
    YuvRowsToBGR24(BitmapRow(dst, p, stride, r), nullptr, src + r * p.w, nullptr, cb + r * cw, cr + r * cw, p.w);
  });
}

void Yuv444ToBGR24(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  if (!Fits(width, height, true, false)) return;
  const Planes p = Geometry(width, height);
  const size_t stride = Stride(p);
  const uint8_t* cb = src + p.lumaBytes;
  const uint8_t* cr = cb + p.lumaBytes;
  EachRow(p, 1, [&](size_t r) {
    const size_t at = r * p.w;
    Yuv444RowToBGR24(BitmapRow(dst, p, stride, r), src + at, cb + at, cr + at, p.w);
  });
}

void I422ToI420(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  if (!Fits(width, height, true, true)) return;
  const Planes p = Geometry(width, height);
  // outChroma is the size of each 4:2:0 chroma plane in the output.
  const size_t cw = p.w / 2, outChroma = cw * (p.h / 2);
  std::memcpy(dst, src, p.lumaBytes);
  const uint8_t* cb = src + p.lumaBytes;
  const uint8_t* cr = cb + cw * p.h;
  uint8_t* u = dst + p.lumaBytes;
  uint8_t* v = u + outChroma;
  // The upper chroma row of each pair, unaveraged.
  for (size_t r = 0; r < p.h / 2; ++r) {
    std::memcpy(u + r * cw, cb + 2 * r * cw, cw);
    std::memcpy(v + r * cw, cr + 2 * r * cw, cw);
  }
}

void YUV444ToI420(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  if (!Fits(width, height, true, true)) return;
  const Planes p = Geometry(width, height);
  const size_t cw = p.w / 2, outChroma = cw * (p.h / 2);
  std::memcpy(dst, src, p.lumaBytes);
  for (size_t plane = 0; plane < 2; ++plane) {
    const uint8_t* in = src + (1 + plane) * p.lumaBytes;
    uint8_t* out = dst + p.lumaBytes + plane * outChroma;
    // Output row r of each plane comes from input rows 2r and 2r+1, read at full width.
    for (size_t r = 0; r < p.h / 2; ++r) Mean2x2Row(out + r * cw, in + 2 * r * p.w, in + (2 * r + 1) * p.w, p.w);
  }
}

void GreyToI420(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  if (!Fits(width, height, true, true)) return;
  const Planes p = Geometry(width, height);
  std::memcpy(dst, src, p.lumaBytes);
  // Both half-size chroma planes together hold lumaBytes / 2. For 4x2 that is 2 + 2 = 4 bytes, set
  // to the neutral 128.
  std::memset(dst + p.lumaBytes, 128, p.lumaBytes / 2);
}

void YUV444ToYUY2(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  if (!Fits(width, height, true, false)) return;
  const Planes p = Geometry(width, height);
  const uint8_t* cbPlane = src + p.lumaBytes;
  const uint8_t* crPlane = cbPlane + p.lumaBytes;
  for (size_t r = 0; r < p.h; ++r) {
    const size_t at = r * p.w;
    // YUY2 takes 2 bytes per pixel, so row r starts at 2 r w.
    Yuv444RowToYuy2(dst + 2 * at, src + at, cbPlane + at, crPlane + at, p.w);
  }
}

void I422ToYUY2(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  if (!Fits(width, height, true, false)) return;
  const Planes p = Geometry(width, height);
  const size_t cw = p.w / 2;
  const uint8_t* cb = src + p.lumaBytes;
  const uint8_t* cr = cb + cw * p.h;
  for (size_t r = 0; r < p.h; ++r) PlanarRowToYuy2(dst + 2 * r * p.w, src + r * p.w, cb + r * cw, cr + r * cw, p.w);
}

void I420ToYUY2(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  if (!Fits(width, height, true, true)) return;
  const Planes p = Geometry(width, height);
  const size_t cw = p.w / 2;
  const uint8_t* cb = src + p.lumaBytes;
  const uint8_t* cr = cb + cw * (p.h / 2);
  for (size_t r = 0; r < p.h; ++r) {
    // In 4:2:0, chroma row r/2 is shared by luma rows r and r+1, so rows 0 and 1 both use chroma
    // row 0.
    PlanarRowToYuy2(dst + 2 * r * p.w, src + r * p.w, cb + (r / 2) * cw, cr + (r / 2) * cw, p.w);
  }
}

void GreyToYUY2(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  if (!Fits(width, height, true, false)) return;
  const Planes p = Geometry(width, height);
  for (size_t i = 0; i < p.lumaBytes; ++i) {
    dst[2 * i] = src[i];
    // Each pixel is its luma byte followed by a neutral 128, so the chroma bytes between the luma
    // bytes are all 128.
    dst[2 * i + 1] = 128;
  }
}

// All three tables list converters in the order 4:2:0, 4:2:2, 4:4:4, grey; the I420 table has no
// 4:2:0 entry.
const PlanarConverter kToBGR24ByKind[4] = {Yuv420ToBGR24, Yuv422ToBGR24, Yuv444ToBGR24, GreyToBGR24};
const PlanarConverter kToI420ByKind[4] = {nullptr, I422ToI420, YUV444ToI420, GreyToI420};
const PlanarConverter kToYuy2ByKind[4] = {I420ToYUY2, I422ToYUY2, YUV444ToYUY2, GreyToYUY2};

}  // namespace norvex
