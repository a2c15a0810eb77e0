// Two-times zooms by linear interpolation with truncating averages: an 8-bit plane, 4:2:0 pictures
// with a sharpened luma plane, and 24-bit and 15-bit RGB pictures.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "codec/norvex.h"

namespace norvex {
namespace {

inline uint8_t Avg(int a, int b) { return static_cast<uint8_t>((a + b) >> 1); }
inline uint8_t Avg4(int a, int b, int c, int d) { return static_cast<uint8_t>((a + b + c + d) >> 2); }

std::unique_ptr<uint8_t[]> TakeBuffer(size_t bytes) {
  return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[bytes]);
}

// One input row to 2·w samples; the last column repeats its left neighbour.
void WidenRow(uint8_t* out, const uint8_t* a, size_t w) {
  for (size_t c = 0; c + 1 < w; ++c) {
    out[2 * c] = a[c];
    out[2 * c + 1] = Avg(a[c], a[c + 1]);
  }
  out[2 * w - 2] = out[2 * w - 1] = a[w - 1];
}

// The interpolated row between input rows a and b.
void BetweenRows(uint8_t* out, const uint8_t* a, const uint8_t* b, size_t w) {
  for (size_t c = 0; c + 1 < w; ++c) {
    out[2 * c] = Avg(a[c], b[c]);
    out[2 * c + 1] = Avg4(a[c], a[c + 1], b[c], b[c + 1]);
  }
  out[2 * w - 2] = out[2 * w - 1] = Avg(a[w - 1], b[w - 1]);
}

// Interpolated row y (0..2h-1) of a plane zoomed by ZOOM2X.
void InterpolatedRow(uint8_t* out, const uint8_t* src, size_t w, size_t h, size_t y) {
  const size_t r = y / 2;
  if (y % 2 == 0 || r + 1 >= h) {
    WidenRow(out, src + r * w, w);
  } else {
    BetweenRows(out, src + r * w, src + (r + 1) * w, w);
  }
}

void Zoom2xPlane(uint8_t* dst, const uint8_t* src, size_t w, size_t h) {
  const size_t outW = 2 * w;
  WidenRow(dst, src, w);
  for (size_t r = 1; r < h; ++r) {
    BetweenRows(dst + (2 * r - 1) * outW, src + (r - 1) * w, src + r * w, w);
    WidenRow(dst + 2 * r * outW, src + r * w, w);
  }
  std::memcpy(dst + (2 * h - 1) * outW, dst + (2 * h - 2) * outW, outW);
}

// One sharpened output row from interpolated rows up, centre and down (2·w samples each).
template <bool kFull>
void SharpenRow(uint8_t* out, const uint8_t* up, const uint8_t* mid, const uint8_t* down, size_t n) {
  for (size_t x = 0; x < n; ++x) {
    // A missing neighbour at the picture border counts as its opposite one.
    const int l = x > 0 ? mid[x - 1] : mid[x + 1];
    const int r = x + 1 < n ? mid[x + 1] : mid[x - 1];
    const int c = mid[x], u = up[x], d = down[x];
    const int k = kFull ? 5 * c - l - r - u - d : 3 * c - ((l + r + u + d) >> 1);
    out[x] = static_cast<uint8_t>(std::clamp(k, 0, 255));
  }
}

template <bool kFull>
void Zoom2xSharpened(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  if (width < 2 || height < 2 || (width & 1) != 0 || (height & 1) != 0) return;
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height), n = 2 * w, rows = 2 * h;
  std::unique_ptr<uint8_t[]> lines = TakeBuffer(3 * n);
  if (!lines) return;

  // Chroma planes: plain zoom.
  const size_t cw = w / 2, ch = h / 2;
  const uint8_t* chroma = src + w * h;
  Zoom2xPlane(dst + 4 * w * h, chroma, cw, ch);
  Zoom2xPlane(dst + 5 * w * h, chroma + cw * ch, cw, ch);

  // Luma: three interpolated rows in turn; the buffer of the row above is refilled two rows ahead.
  uint8_t* line[3] = {lines.get(), lines.get() + n, lines.get() + 2 * n};
  uint8_t* up = nullptr;
  uint8_t* mid = line[0];
  uint8_t* down = line[1];
  uint8_t* spare = line[2];
  InterpolatedRow(mid, src, w, h, 0);
  InterpolatedRow(down, src, w, h, 1);
  for (size_t y = 0; y < rows; ++y) {
    const uint8_t* above = y == 0 ? down : up;
    const uint8_t* below = y + 1 == rows ? above : down;
    SharpenRow<kFull>(dst + y * n, above, mid, below, n);
    if (y + 2 < rows) {
      uint8_t* next = up != nullptr ? up : spare;
      InterpolatedRow(next, src, w, h, y + 2);
      up = mid;
      mid = down;
      down = next;
    } else {
      up = mid;
      mid = down;
    }
  }
}

// 15-bit pixels in spread form: red at bit 16, green at bit 8, blue at bit 0, so that one addition
// and one shift average all three fields.
constexpr std::array<uint32_t, 1024> kSpreadRedGreen = [] {
  std::array<uint32_t, 1024> t{};
  for (uint32_t i = 0; i < 1024; ++i) t[i] = ((i >> 5) & 0x1F) << 16 | (i & 0x1F) << 8;
  return t;
}();

inline uint32_t Spread(uint16_t p) { return kSpreadRedGreen[(p >> 5) & 0x3FF] | (p & 0x1F); }

inline uint16_t Avg15(uint16_t a, uint16_t b) {
  const uint32_t x = (Spread(a) + Spread(b)) >> 1;
  return static_cast<uint16_t>(((x >> 6) & 0x7C00) | ((x >> 3) & 0x03E0) | (x & 0x001F));
}

inline uint16_t Load16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline void Store16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// 24-bit pixels: every channel byte on its own; the last pixel repeated.
void WidenBGR24(uint8_t* out, const uint8_t* in, size_t w) {
  for (size_t c = 0; c + 1 < w; ++c)
    for (size_t k = 0; k < 3; ++k) {
      out[6 * c + k] = in[3 * c + k];
      out[6 * c + 3 + k] = Avg(in[3 * c + k], in[3 * c + 3 + k]);
    }
  for (size_t k = 0; k < 3; ++k) out[6 * w - 6 + k] = out[6 * w - 3 + k] = in[3 * w - 3 + k];
}

void AverageBGR24(uint8_t* out, const uint8_t* a, const uint8_t* b, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) out[i] = Avg(a[i], b[i]);
}

// 15-bit pixels: copied pixels keep all 16 bits; every averaged one, the repeated last one included,
// has bit 15 clear.
void WidenRgb15(uint8_t* out, const uint8_t* in, size_t w) {
  for (size_t c = 0; c + 1 < w; ++c) {
    const uint16_t p = Load16(in + 2 * c);
    Store16(out + 4 * c, p);
    Store16(out + 4 * c + 2, Avg15(p, Load16(in + 2 * c + 2)));
  }
  const uint16_t last = Load16(in + 2 * w - 2);
  Store16(out + 4 * w - 4, last);
  Store16(out + 4 * w - 2, Avg15(last, last));
}

void AverageRgb15(uint8_t* out, const uint8_t* a, const uint8_t* b, size_t bytes) {
  for (size_t i = 0; i < bytes; i += 2) Store16(out + i, Avg15(Load16(a + i), Load16(b + i)));
}

// Widened rows in two line buffers; odd output rows average the widened rows above and below.
template <size_t kBytesPerPixel, void (*Widen)(uint8_t*, const uint8_t*, size_t),
          void (*Average)(uint8_t*, const uint8_t*, const uint8_t*, size_t)>
void ZoomRgb(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  if (width < 2 || (width & 1) != 0 || height < 1) return;
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  const size_t inRow = kBytesPerPixel * w, outRow = 2 * inRow;
  std::unique_ptr<uint8_t[]> lines = TakeBuffer(2 * outRow);
  if (!lines) return;
  uint8_t* above = lines.get();
  uint8_t* below = lines.get() + outRow;
  Widen(above, src, w);
  std::memcpy(dst, above, outRow);
  for (size_t r = 1; r < h; ++r) {
    Widen(below, src + r * inRow, w);
    Average(dst + (2 * r - 1) * outRow, above, below, outRow);
    std::memcpy(dst + 2 * r * outRow, below, outRow);
    std::swap(above, below);
  }
  std::memcpy(dst + (2 * h - 1) * outRow, above, outRow);
}

}  // namespace
}  // namespace norvex

extern "C" {

void NORVEX_API ZOOM2X(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  if (width < 1 || height < 1) return;
  norvex::Zoom2xPlane(dst, src, static_cast<size_t>(width), static_cast<size_t>(height));
}

void NORVEX_API ZOOM2XHPFYV12(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  norvex::Zoom2xSharpened<true>(dst, src, width, height);
}

void NORVEX_API ZOOM2XHPHYV12(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  norvex::Zoom2xSharpened<false>(dst, src, width, height);
}

void NORVEX_API rgbx2_24(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  norvex::ZoomRgb<3, norvex::WidenBGR24, norvex::AverageBGR24>(dst, src, width, height);
}

void NORVEX_API rgbx2_16(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  norvex::ZoomRgb<2, norvex::WidenRgb15, norvex::AverageRgb15>(dst, src, width, height);
}

}  // extern "C"
