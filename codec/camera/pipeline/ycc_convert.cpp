#include "codec/camera/pipeline/ycc_convert.h"

#include <cstddef>

#include "codec/camera/frame/qjpg_tables.h"
#include "codec/camera/pipeline/x86/ycc_convert_simd.h"
#include "codec/core/color_tables.h"
#include "codec/core/cpu_features.h"

namespace norvex {

namespace {

// Per-chroma offsets in whole units, each quotient truncated toward zero.
struct ChromaOffsets {
  int32_t b, g, r;
  ChromaOffsets(int u, int v) {
    const YccToRgbTableSet& t = QJPGTables.YccToRgb;
    b = t.CbToBlue[u] / 4096;
    g = (t.CbToGreen[u] + t.CrToGreen[v]) / 4096;
    r = t.CrToRed[v] / 4096;
  }
};

inline void YccPixel(uint8_t* d, const uint8_t* clamp, int y, const ChromaOffsets& o) {
  d[0] = clamp[y + o.b];
  d[1] = clamp[y + o.g];
  d[2] = clamp[y + o.r];
}

}  // namespace

void BGR24ToI420With(const YccConvertKernels& kernels, const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src,
                     int32_t width, int32_t height) {
  const uint8_t* clamp = decoder->sampleClamp;
  const RgbToYccTableSet& t = QJPGTables.RgbToYcc;
  if (width < 2 || height < 2) return;
  const size_t w = size_t(width), cw = size_t(width / 2), ch = size_t(height / 2);
  uint8_t* uPlane = dst + w * size_t(height);
  uint8_t* vPlane = uPlane + cw * ch;
  for (size_t r = 0; r < ch; ++r) {
    const size_t done = kernels.bgr24RowsToI420(dst + 2 * r * w, dst + (2 * r + 1) * w, uPlane + r * cw,
                                                vPlane + r * cw, src + 3 * 2 * r * w, src + 3 * (2 * r + 1) * w, cw);
    for (size_t c = done; c < cw; ++c) {
      int32_t sumCb = 0, sumCr = 0;
      for (size_t dy = 0; dy < 2; ++dy) {
        for (size_t dx = 0; dx < 2; ++dx) {
          const size_t pixel = (2 * r + dy) * w + 2 * c + dx;
          const uint8_t* p = src + 3 * pixel;
          const int b = p[0], g = p[1], rr = p[2];
          dst[pixel] = clamp[(t.Y_R[rr] + t.Y_G[g] + t.Y_B[b] + 2048) >> 12];
          sumCb += clamp[(t.Cb_R[rr] + t.Cb_G[g] + t.Cb_B[b] + 524288) >> 12];
          sumCr += clamp[(t.Cr_R[rr] + t.Cr_G[g] + t.Cr_B[b] + 524288) >> 12];
        }
      }
      uPlane[r * cw + c] = static_cast<uint8_t>((sumCb + 2) >> 2);
      vPlane[r * cw + c] = static_cast<uint8_t>((sumCr + 2) >> 2);
    }
  }
}

namespace {

size_t Yuy2RowToBGR24C(uint8_t*, const uint8_t*, size_t) { return 0; }
size_t I420RowToBGR24C(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, size_t) { return 0; }
size_t I420RowsToBGR24C(uint8_t*, uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, size_t) {
  return 0;
}
size_t Yuv444RowToBGR24C(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, size_t) { return 0; }
size_t PackedYccRowsToBGR24C(uint8_t*, ptrdiff_t, const uint8_t*, size_t, size_t) { return 0; }
size_t BGR24RowsToI420C(uint8_t*, uint8_t*, uint8_t*, uint8_t*, const uint8_t*, const uint8_t*, size_t) { return 0; }
size_t MosaicRowsToBayerC(uint8_t*, uint8_t*, const uint8_t*, const uint8_t*, size_t) { return 0; }
size_t MosaicRowsToBGR24HalfC(uint8_t*, const uint8_t*, const uint8_t*, size_t) { return 0; }

// bottomUp: row y goes to row 2 * (height / 2) - 1 - y of dst.
void I420PlaneRows(const YccConvertKernels& kernels, const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src,
                   const uint8_t* uPlane, const uint8_t* vPlane, int32_t width, int32_t height, bool bottomUp) {
  const uint8_t* clamp = decoder->sampleClamp;
  if (width < 2 || height < 2) return;
  const size_t w = size_t(width), cw = size_t(width / 2), ch = size_t(height / 2);
  for (size_t r = 0; r < ch; ++r) {
    const uint8_t* us = uPlane + r * cw;
    const uint8_t* vs = vPlane + r * cw;
    uint8_t* rows[2];
    for (size_t k = 0; k < 2; ++k) rows[k] = dst + 3 * (bottomUp ? 2 * ch - 1 - (2 * r + k) : 2 * r + k) * w;
    const size_t both = kernels.i420RowsToBGR24(rows[0], rows[1], src + 2 * r * w, src + (2 * r + 1) * w, us, vs, cw);
    for (size_t k = 0; k < 2; ++k) {
      const uint8_t* ys = src + (2 * r + k) * w;
      uint8_t* d = rows[k] + 6 * both;
      const size_t done = both + kernels.i420RowToBGR24(d, ys + 2 * both, us + both, vs + both, cw - both);
      d = rows[k] + 6 * done;
      for (size_t c = done; c < cw; ++c, d += 6) {
        const ChromaOffsets o(us[c], vs[c]);
        YccPixel(d, clamp, ys[2 * c], o);
        YccPixel(d + 3, clamp, ys[2 * c + 1], o);
      }
    }
  }
}

// The planes of one I420 picture: Y, then U and V of (width / 2) x (height / 2).
void I420Rows(const YccConvertKernels& kernels, const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src,
              int32_t width, int32_t height, bool bottomUp = false) {
  if (width < 2 || height < 2) return;
  const uint8_t* uPlane = src + size_t(width) * size_t(height);
  I420PlaneRows(kernels, decoder, dst, src, uPlane, uPlane + size_t(width / 2) * size_t(height / 2), width, height,
                bottomUp);
}

void Yuy2Rows(const YccConvertKernels& kernels, const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src,
              int32_t width, int32_t height, bool bottomUp = false) {
  const uint8_t* clamp = decoder->sampleClamp;
  if (width < 2 || height < 1) return;
  const size_t w = size_t(width), pairs = size_t(width / 2);
  for (size_t y = 0; y < size_t(height); ++y) {
    const uint8_t* s = src + 2 * y * w;
    uint8_t* d = dst + 3 * (bottomUp ? size_t(height) - 1 - y : y) * w;
    const size_t done = kernels.yuy2RowToBGR24(d, s, pairs);
    s += 4 * done;
    d += 6 * done;
    for (size_t p = done; p < pairs; ++p, s += 4, d += 6) {
      const ChromaOffsets o(s[1], s[3]);
      YccPixel(d, clamp, s[0], o);
      YccPixel(d + 3, clamp, s[2], o);
    }
  }
}

}  // namespace

// The C forms' table, also the live table's value before start-up.
constexpr YccConvertKernels kYccConvertKernelsC = {Yuy2RowToBGR24C,    I420RowToBGR24C,       I420RowsToBGR24C,
                                                   Yuv444RowToBGR24C,  PackedYccRowsToBGR24C, BGR24RowsToI420C,
                                                   MosaicRowsToBayerC, MosaicRowsToBGR24HalfC};

YccConvertKernels YccConvertKernelsFor(uint32_t features) {
#if defined(__x86_64__)
  constexpr YccConvertKernels kAvx2 = {Yuy2RowToBGR24Avx2,    I420RowToBGR24Avx2,       I420RowsToBGR24C,
                                       Ycc444RowToBGR24Avx2,  PackedYccRowsToBGR24Avx2, BGR24RowsToI420Avx2,
                                       MosaicRowsToBayerAvx2, MosaicRowsToBGR24HalfAvx2};
  constexpr YccConvertKernels kAvx512 = {Yuy2RowToBGR24Avx512,    I420RowToBGR24Avx512,       I420RowsToBGR24Avx512,
                                         Ycc444RowToBGR24Avx512,  PackedYccRowsToBGR24Avx512, BGR24RowsToI420Avx512,
                                         MosaicRowsToBayerAvx512, MosaicRowsToBGR24HalfAvx512};
  if (features & kCpuAvx512) return kAvx512;
  if (features & kCpuAvx2) return kAvx2;
#endif
  (void)features;
  return kYccConvertKernelsC;
}

YccConvertKernels YccConvertDsp = kYccConvertKernelsC;

void InitYccConvertKernels() { YccConvertDsp = YccConvertKernelsFor(CpuFeatures()); }

void BGR24ToI420(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  BGR24ToI420With(YccConvertDsp, decoder, dst, src, width, height);
}

void BGR24ToI420C(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  BGR24ToI420With(YccConvertKernelsFor(0), decoder, dst, src, width, height);
}

void I420ToBGR24With(const YccConvertKernels& kernels, const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src,
                     int32_t width, int32_t height) {
  I420Rows(kernels, decoder, dst, src, width, height);
}

void YUY2ToBGR24With(const YccConvertKernels& kernels, const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src,
                     int32_t width, int32_t height) {
  Yuy2Rows(kernels, decoder, dst, src, width, height);
}

void I420ToBGR24(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  I420Rows(YccConvertDsp, decoder, dst, src, width, height);
}

void I420ToBGR24C(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  I420Rows(YccConvertKernelsFor(0), decoder, dst, src, width, height);
}

void YUY2ToBGR24(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  Yuy2Rows(YccConvertDsp, decoder, dst, src, width, height);
}

void YUY2ToBGR24C(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  Yuy2Rows(YccConvertKernelsFor(0), decoder, dst, src, width, height);
}

namespace {

void Yuv444Rows(const YccConvertKernels& kernels, const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src,
                int32_t width, int32_t height, bool bottomUp) {
  const uint8_t* clamp = decoder->sampleClamp;
  if (width <= 0 || height <= 0) return;
  const size_t plane = decoder->decodePixels;
  const size_t w = size_t(width);
  for (size_t y = 0; y < size_t(height); ++y) {
    const uint8_t* ys = src + y * w;
    uint8_t* d = dst + 3 * (bottomUp ? size_t(height) - 1 - y : y) * w;
    const size_t done = kernels.yuv444RowToBGR24(d, ys, ys + plane, ys + 2 * plane, w);
    d += 3 * done;
    for (size_t x = done; x < w; ++x, d += 3) {
      YccPixel(d, clamp, ys[x], ChromaOffsets(ys[plane + x], ys[2 * plane + x]));
    }
  }
}

}  // namespace

void YUV444ToBGR24(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  Yuv444Rows(YccConvertDsp, decoder, dst, src, width, height, false);
}

void YUV444ToBGR24With(const YccConvertKernels& kernels, const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src,
                       int32_t width, int32_t height) {
  Yuv444Rows(kernels, decoder, dst, src, width, height, false);
}

void YUV444ToBGR24C(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  Yuv444Rows(YccConvertKernelsFor(0), decoder, dst, src, width, height, false);
}

// Every pixel is converted, so writing the rows bottom-up is the conversion plus the flip.
void YUV444ToBGR24BottomUp(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width,
                           int32_t height) {
  Yuv444Rows(YccConvertDsp, decoder, dst, src, width, height, true);
}

// Where a column or a row is left unconverted, the flip moves the buffer's old bytes with the rest:
// those sizes are converted top-down and then flipped.
void I420PlanesToBGR24BottomUp(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* y, const uint8_t* u,
                               const uint8_t* v, int32_t width, int32_t height) {
  const bool whole = width >= 2 && height >= 2 && ((width | height) & 1) == 0;
  I420PlaneRows(YccConvertDsp, decoder, dst, y, u, v, width, height, whole);
  if (!whole) FlipImageRows(dst, width, height, 3);
}

void I420ToBGR24BottomUp(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width,
                         int32_t height) {
  if (width < 2 || height < 2) {
    FlipImageRows(dst, width, height, 3);  // nothing is converted
    return;
  }
  const uint8_t* u = src + size_t(width) * size_t(height);
  I420PlanesToBGR24BottomUp(decoder, dst, src, u, u + size_t(width / 2) * size_t(height / 2), width, height);
}

void YUY2ToBGR24BottomUp(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width,
                         int32_t height) {
  if (width >= 2 && height >= 1 && (width & 1) == 0) {
    Yuy2Rows(YccConvertDsp, decoder, dst, src, width, height, true);
    return;
  }
  YUY2ToBGR24(decoder, dst, src, width, height);
  FlipImageRows(dst, width, height, 3);
}

void YUY2ToI420(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  if (width < 2 || height < 2) return;
  const size_t w = size_t(width), cw = size_t(width / 2), ch = size_t(height / 2);
  uint8_t* uPlane = dst + w * size_t(height);
  uint8_t* vPlane = uPlane + cw * ch;
  for (size_t r = 0; r < ch; ++r) {
    const uint8_t* s0 = src + 2 * (2 * r) * w;
    const uint8_t* s1 = s0 + 2 * w;
    uint8_t* y0 = dst + 2 * r * w;
    uint8_t* y1 = y0 + w;
    for (size_t c = 0; c < cw; ++c) {
      const uint8_t* a = s0 + 4 * c;
      const uint8_t* b = s1 + 4 * c;
      y0[2 * c] = a[0];
      y0[2 * c + 1] = a[2];
      y1[2 * c] = b[0];
      y1[2 * c + 1] = b[2];
      uPlane[r * cw + c] = static_cast<uint8_t>((a[1] + b[1]) >> 1);
      vPlane[r * cw + c] = static_cast<uint8_t>((a[3] + b[3]) >> 1);
    }
  }
}

}  // namespace norvex
