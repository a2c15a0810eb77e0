/*
 * Converts camera pictures between BGR24 and I420, YUY2, planar 4:4:4 and the packed and mosaic
 * camera layouts, one row or row pair at a time. The frame-level functions walk the rows and call
 * entries of a YccConvertKernels table. YccConvertKernelsFor builds that table from CPU feature
 * bits, and InitYccConvertKernels stores it in the global YccConvertDsp. Each vector entry runs a
 * tier's steps, which return how many units they converted, and then hands the rest to the
 * matching C row. The BottomUp forms either write rows in reverse or convert top-down and then
 * flip.
 */
#include "codec/camera/pipeline/ycc_convert.h"

#include <cstddef>

#include "codec/camera/frame/clamp_tables.h"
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
    // Both green terms are summed before the single division, so the result can differ from
    // dividing each one: for sums of −6000 and −3000, −9000 / 4096 is −2, while −6000 / 4096 +
    // −3000 / 4096 is −1.
    g = (t.CbToGreen[u] + t.CrToGreen[v]) / 4096;
    r = t.CrToRed[v] / 4096;
  }
};

// Writes B, G, R in that order. The clamp table is indexed by luma plus an offset, so it must
// accept the negative and above-255 sums that the offsets can produce.
inline void YccPixel(uint8_t* d, const uint8_t* clamp, int y, const ChromaOffsets& o) {
  d[0] = clamp[y + o.b];
  d[1] = clamp[y + o.g];
  d[2] = clamp[y + o.r];
}

}  // namespace

void BGR24ToI420With(const YccConvertKernels& kernels, const QJPGDecoder* /*decoder*/, uint8_t* dst, const uint8_t* src,
                     int32_t width, int32_t height) {
  // An odd last column or row is left unwritten: cw and ch round down.
  if (width < 2 || height < 2) return;
  // Example: width 5, height 3 gives cw 2 and ch 1, so U starts at byte 15 and V at byte 17 of
  // dst.
  const size_t w = size_t(width), cw = size_t(width / 2), ch = size_t(height / 2);
  uint8_t* uPlane = dst + w * size_t(height);
  uint8_t* vPlane = uPlane + cw * ch;
  for (size_t r = 0; r < ch; ++r) {
    // Chroma row r takes source rows 2r and 2r + 1, each 3 * w bytes, and fills luma rows 2r and
    // 2r + 1.
    kernels.bgr24RowsToI420(dst + 2 * r * w, dst + (2 * r + 1) * w, uPlane + r * cw, vPlane + r * cw,
                            src + 3 * 2 * r * w, src + 3 * (2 * r + 1) * w, cw);
  }
}

namespace {

// The C rows, the references: pixel pair by pixel pair through the tables.
void Yuy2RowToBGR24C(uint8_t* dst, const uint8_t* src, size_t pairs) {
  const uint8_t* clamp = SampleClamp();
  // Each pair is 4 source bytes (Y0 U Y1 V) and 6 destination bytes.
  for (size_t p = 0; p < pairs; ++p, src += 4, dst += 6) {
    // One set of offsets serves both pixels of the pair.
    const ChromaOffsets o(src[1], src[3]);
    YccPixel(dst, clamp, src[0], o);
    YccPixel(dst + 3, clamp, src[2], o);
  }
}

void I420RowToBGR24C(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v, size_t pairs) {
  const uint8_t* clamp = SampleClamp();
  for (size_t c = 0; c < pairs; ++c, dst += 6) {
    const ChromaOffsets o(u[c], v[c]);
    // Luma samples 2c and 2c + 1 share chroma sample c.
    YccPixel(dst, clamp, y[2 * c], o);
    YccPixel(dst + 3, clamp, y[2 * c + 1], o);
  }
}

void I420RowsToBGR24C(uint8_t* d0, uint8_t* d1, const uint8_t* y0, const uint8_t* y1, const uint8_t* u,
                      const uint8_t* v, size_t pairs) {
  // Both luma rows read the same chroma row.
  I420RowToBGR24C(d0, y0, u, v, pairs);
  I420RowToBGR24C(d1, y1, u, v, pairs);
}

void Ycc444RowToBGR24C(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v, size_t width) {
  const uint8_t* clamp = SampleClamp();
  // Each pixel has its own chroma, so offsets are rebuilt for every pixel.
  for (size_t x = 0; x < width; ++x, dst += 3) YccPixel(dst, clamp, y[x], ChromaOffsets(u[x], v[x]));
}

// Source rows are packed back to back, 3 * width bytes each. dstStride is only used to step
// between rows, so a call with rows == 1 may pass 0.
void PackedYccRowsToBGR24C(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* src, size_t width, size_t rows) {
  const uint8_t* clamp = SampleClamp();
  for (size_t y = 0; y < rows; ++y) {
    const uint8_t* s = src + 3 * width * y;
    uint8_t* d = dst + ptrdiff_t(y) * dstStride;
    for (size_t i = 0; i < width; ++i, s += 3, d += 3) {
      const int luma = s[0], cb = s[1], cr = s[2];
      // Goes through the Camera* functions rather than ChromaOffsets; blue takes only Cb.
      d[0] = CameraBlue(clamp, luma, cb);
      d[1] = CameraGreen(clamp, luma, cb, cr);
      d[2] = CameraRed(clamp, luma, cb, cr);
    }
  }
}

void BGR24RowsToI420C(uint8_t* y0, uint8_t* y1, uint8_t* cb, uint8_t* cr, const uint8_t* src0, const uint8_t* src1,
                      size_t blocks) {
  const uint8_t* clamp = SampleClamp();
  const RgbToYccTableSet& t = QJPGTables.RgbToYcc;
  uint8_t* const luma[2] = {y0, y1};
  const uint8_t* const rows[2] = {src0, src1};
  for (size_t c = 0; c < blocks; ++c) {
    int32_t sumCb = 0, sumCr = 0;
    for (size_t dy = 0; dy < 2; ++dy) {
      for (size_t dx = 0; dx < 2; ++dx) {
        // Pixel 2c + dx of source row dy, at 3 bytes per pixel.
        const uint8_t* p = rows[dy] + 3 * (2 * c + dx);
        const int b = p[0], g = p[1], rr = p[2];
        // Adding 2048 before the shift by 12 rounds the luma sum to the nearest whole unit.
        luma[dy][2 * c + dx] = clamp[(t.Y_R[rr] + t.Y_G[g] + t.Y_B[b] + 2048) >> 12];
        // 524288 is 128 · 4096, so this adds exactly 128 after the shift. With no half added, each
        // pixel's chroma is floored and then clamped before it is summed.
        sumCb += clamp[(t.Cb_R[rr] + t.Cb_G[g] + t.Cb_B[b] + 524288) >> 12];
        sumCr += clamp[(t.Cr_R[rr] + t.Cr_G[g] + t.Cr_B[b] + 524288) >> 12];
      }
    }
    // Adding 2 rounds the mean of the four clamped values, for example 100 + 101 + 101 + 101 =
    // 403, and 405 >> 2 = 101.
    cb[c] = static_cast<uint8_t>((sumCb + 2) >> 2);
    cr[c] = static_cast<uint8_t>((sumCr + 2) >> 2);
  }
}

void MosaicRowsToBayerC(uint8_t* d0, uint8_t* d1, const uint8_t* s0, const uint8_t* s1, size_t cells) {
  const uint8_t* clamp = SampleClamp();
  for (size_t cx = 0; cx < cells; ++cx) {
    // A cell is two bytes in each source row: Y and Cb from the first, Cr and a second Y from the
    // second.
    const int y1 = s0[2 * cx], cb = s0[2 * cx + 1], cr = s1[2 * cx], y2 = s1[2 * cx + 1];
    const uint8_t r = CameraRed(clamp, y1, cb, cr), b = CameraBlue(clamp, y1, cb);
    d0[2 * cx] = CameraGreen(clamp, y1, cb, cr);
    d0[2 * cx + 1] = r;
    d1[2 * cx] = b;
    d1[2 * cx + 1] = CameraSecondGreen(clamp, y2, r, b);
  }
}

// One BGR pixel per cell; the second row's luma byte is not read.
void MosaicRowsToBGR24HalfC(uint8_t* dst, const uint8_t* s0, const uint8_t* s1, size_t cells) {
  const uint8_t* clamp = SampleClamp();
  for (size_t cx = 0; cx < cells; ++cx, dst += 3) {
    const int y1 = s0[2 * cx], cb = s0[2 * cx + 1], cr = s1[2 * cx];
    dst[0] = CameraBlue(clamp, y1, cb);
    dst[1] = CameraGreen(clamp, y1, cb, cr);
    dst[2] = CameraRed(clamp, y1, cb, cr);
  }
}

#if defined(__x86_64__)
// The vector entries: the tier's steps (x86/ycc_convert_simd.h), then the C row for what they leave.
template <size_t (*kSteps)(uint8_t*, const uint8_t*, size_t)>
void Yuy2Row(uint8_t* dst, const uint8_t* src, size_t pairs) {
  // The steps must return at most pairs. The C row resumes 6n destination and 4n source bytes in
  // and runs zero times when the steps covered everything.
  const size_t n = kSteps(dst, src, pairs);
  Yuy2RowToBGR24C(dst + 6 * n, src + 4 * n, pairs - n);
}

template <size_t (*kSteps)(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, size_t)>
void I420Row(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v, size_t pairs) {
  const size_t n = kSteps(dst, y, u, v, pairs);
  // After n pairs, luma has moved 2n samples, each chroma plane n and dst 6n bytes.
  I420RowToBGR24C(dst + 6 * n, y + 2 * n, u + n, v + n, pairs - n);
}

// Both rows through the tier's row entry.
template <size_t (*kSteps)(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, size_t)>
void I420Rows(uint8_t* d0, uint8_t* d1, const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v,
              size_t pairs) {
  // Both rows get the same chroma row.
  I420Row<kSteps>(d0, y0, u, v, pairs);
  I420Row<kSteps>(d1, y1, u, v, pairs);
}

// The row-pair steps, then each row through the tier's row entry.
template <size_t (*kPairSteps)(uint8_t*, uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*,
                               size_t),
          size_t (*kSteps)(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, size_t)>
void I420RowPairs(uint8_t* d0, uint8_t* d1, const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v,
                  size_t pairs) {
  // The pair steps convert both rows together. The remaining pairs still go through the single-row
  // steps of each row before the C tail.
  const size_t n = kPairSteps(d0, d1, y0, y1, u, v, pairs);
  I420Rows<kSteps>(d0 + 6 * n, d1 + 6 * n, y0 + 2 * n, y1 + 2 * n, u + n, v + n, pairs - n);
}

template <size_t (*kSteps)(uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, size_t)>
void Ycc444Row(uint8_t* dst, const uint8_t* y, const uint8_t* u, const uint8_t* v, size_t width) {
  const size_t n = kSteps(dst, y, u, v, width);
  // 4:4:4 moves one sample per plane and 3 output bytes per pixel.
  Ycc444RowToBGR24C(dst + 3 * n, y + n, u + n, v + n, width - n);
}

// The steps cover the same leading pixels of every row.
template <size_t (*kSteps)(uint8_t*, ptrdiff_t, const uint8_t*, size_t, size_t)>
void PackedYccRows(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* src, size_t width, size_t rows) {
  // Only the tail of each row is left, so the C form is called once per row with rows == 1 and a
  // stride of 0.
  const size_t n = kSteps(dst, dstStride, src, width, rows);
  for (size_t y = 0; y < rows; ++y) {
    // The source tail starts after y full rows plus n pixels, at 3 bytes each.
    PackedYccRowsToBGR24C(dst + ptrdiff_t(y) * dstStride + 3 * n, 0, src + 3 * (width * y + n), width - n, 1);
  }
}

template <size_t (*kSteps)(uint8_t*, uint8_t*, uint8_t*, uint8_t*, const uint8_t*, const uint8_t*, size_t)>
void BGR24RowsToI420(uint8_t* y0, uint8_t* y1, uint8_t* cb, uint8_t* cr, const uint8_t* src0, const uint8_t* src1,
                     size_t blocks) {
  const size_t n = kSteps(y0, y1, cb, cr, src0, src1, blocks);
  // Each finished block moves luma by 2, chroma by 1 and each BGR source row by 6 bytes.
  BGR24RowsToI420C(y0 + 2 * n, y1 + 2 * n, cb + n, cr + n, src0 + 6 * n, src1 + 6 * n, blocks - n);
}

template <size_t (*kSteps)(uint8_t*, uint8_t*, const uint8_t*, const uint8_t*, size_t)>
void MosaicRowsToBayer(uint8_t* d0, uint8_t* d1, const uint8_t* s0, const uint8_t* s1, size_t cells) {
  const size_t n = kSteps(d0, d1, s0, s1, cells);
  // Each cell is 2 bytes in every source and destination row.
  MosaicRowsToBayerC(d0 + 2 * n, d1 + 2 * n, s0 + 2 * n, s1 + 2 * n, cells - n);
}

template <size_t (*kSteps)(uint8_t*, const uint8_t*, const uint8_t*, size_t)>
void MosaicRowsToBGR24Half(uint8_t* dst, const uint8_t* s0, const uint8_t* s1, size_t cells) {
  const size_t n = kSteps(dst, s0, s1, cells);
  // One 3-byte pixel is written per cell.
  MosaicRowsToBGR24HalfC(dst + 3 * n, s0 + 2 * n, s1 + 2 * n, cells - n);
}
#endif

// bottomUp: row y goes to row 2 * (height / 2) - 1 - y of dst.
void I420PlaneRows(const YccConvertKernels& kernels, const QJPGDecoder* /*decoder*/, uint8_t* dst, const uint8_t* src,
                   const uint8_t* uPlane, const uint8_t* vPlane, int32_t width, int32_t height, bool bottomUp) {
  if (width < 2 || height < 2) return;
  const size_t w = size_t(width), cw = size_t(width / 2), ch = size_t(height / 2);
  for (size_t r = 0; r < ch; ++r) {
    uint8_t* rows[2];
    // The reversal spans the 2 * ch rows that are converted, not height. For height 5, source rows
    // 0 to 3 go to rows 3 to 0, and row 4 of dst keeps its old bytes.
    for (size_t k = 0; k < 2; ++k) rows[k] = dst + 3 * (bottomUp ? 2 * ch - 1 - (2 * r + k) : 2 * r + k) * w;
    kernels.i420RowsToBGR24(rows[0], rows[1], src + 2 * r * w, src + (2 * r + 1) * w, uPlane + r * cw, vPlane + r * cw,
                            cw);
  }
}

// The planes of one I420 picture: Y, then U and V of (width / 2) x (height / 2).
void I420Rows(const YccConvertKernels& kernels, const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src,
              int32_t width, int32_t height, bool bottomUp = false) {
  if (width < 2 || height < 2) return;
  // U follows the width x height luma, and V follows U's (width / 2) x (height / 2) bytes.
  const uint8_t* uPlane = src + size_t(width) * size_t(height);
  I420PlaneRows(kernels, decoder, dst, src, uPlane, uPlane + size_t(width / 2) * size_t(height / 2), width, height,
                bottomUp);
}

void Yuy2Rows(const YccConvertKernels& kernels, const QJPGDecoder* /*decoder*/, uint8_t* dst, const uint8_t* src,
              int32_t width, int32_t height, bool bottomUp = false) {
  // One row is enough, since YUY2 carries chroma in every row. An odd last pixel is left because
  // only width / 2 pairs are converted.
  if (width < 2 || height < 1) return;
  const size_t w = size_t(width);
  for (size_t y = 0; y < size_t(height); ++y) {
    // Each source row is 2 * w bytes. Rows are independent, so bottom-up simply maps row y to
    // height − 1 − y.
    kernels.yuy2RowToBGR24(dst + 3 * (bottomUp ? size_t(height) - 1 - y : y) * w, src + 2 * y * w, size_t(width / 2));
  }
}

}  // namespace

// The C forms' table, also the live table's value before start-up.
constexpr YccConvertKernels kYccConvertKernelsC = {Yuy2RowToBGR24C,    I420RowToBGR24C,       I420RowsToBGR24C,
                                                   Ycc444RowToBGR24C,  PackedYccRowsToBGR24C, BGR24RowsToI420C,
                                                   MosaicRowsToBayerC, MosaicRowsToBGR24HalfC};

// AVX-512 wins when both bits are set. Features 0, or a build for another target, gives the C
// table, which the *C functions request on purpose.
YccConvertKernels YccConvertKernelsFor(uint32_t features) {
#if defined(__x86_64__)
  constexpr YccConvertKernels kAvx2 = {Yuy2Row<Yuy2RowToBGR24Avx2>,
                                       I420Row<I420RowToBGR24Avx2>,
                                       I420Rows<I420RowToBGR24Avx2>,
                                       Ycc444Row<Ycc444RowToBGR24Avx2>,
                                       PackedYccRows<PackedYccRowsToBGR24Avx2>,
                                       BGR24RowsToI420<BGR24RowsToI420Avx2>,
                                       MosaicRowsToBayer<MosaicRowsToBayerAvx2>,
                                       MosaicRowsToBGR24Half<MosaicRowsToBGR24HalfAvx2>};
  // Unlike the AVX2 table, i420RowsToBGR24 here uses the tier's two-row steps first.
  constexpr YccConvertKernels kAvx512 = {Yuy2Row<Yuy2RowToBGR24Avx512>,
                                         I420Row<I420RowToBGR24Avx512>,
                                         I420RowPairs<I420RowsToBGR24Avx512, I420RowToBGR24Avx512>,
                                         Ycc444Row<Ycc444RowToBGR24Avx512>,
                                         PackedYccRows<PackedYccRowsToBGR24Avx512>,
                                         BGR24RowsToI420<BGR24RowsToI420Avx512>,
                                         MosaicRowsToBayer<MosaicRowsToBayerAvx512>,
                                         MosaicRowsToBGR24Half<MosaicRowsToBGR24HalfAvx512>};
  if (features & kCpuAvx512) return kAvx512;
  if (features & kCpuAvx2) return kAvx2;
#endif
  (void)features;
  return kYccConvertKernelsC;
}

YccConvertKernels YccConvertDsp = kYccConvertKernelsC;

// Replaces the whole live table; conversions made before this call use the C forms.
void InitYccConvertKernels() { YccConvertDsp = YccConvertKernelsFor(CpuFeatures()); }

void BGR24ToI420(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  BGR24ToI420With(YccConvertDsp, decoder, dst, src, width, height);
}

void BGR24ToI420C(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  // Bypasses YccConvertDsp, so the result does not depend on start-up having run.
  BGR24ToI420With(YccConvertKernelsFor(0), decoder, dst, src, width, height);
}

void I420ToBGR24With(const YccConvertKernels& kernels, const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src,
                     int32_t width, int32_t height) {
  // Always top-down.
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
  if (width <= 0 || height <= 0) return;
  // The chroma planes sit at a distance taken from the decoder, not width * height, so decoder
  // must be non-null here.
  const size_t plane = decoder->decodePixels;
  const size_t w = size_t(width);
  for (size_t y = 0; y < size_t(height); ++y) {
    // Row y starts y * w bytes into each of the three planes.
    const uint8_t* ys = src + y * w;
    kernels.yuv444RowToBGR24(dst + 3 * (bottomUp ? size_t(height) - 1 - y : y) * w, ys, ys + plane, ys + 2 * plane, w);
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
  // With even sizes every row and column is converted, so writing rows reversed equals conversion
  // plus flip.
  I420PlaneRows(YccConvertDsp, decoder, dst, y, u, v, width, height, whole);
  // For odd sizes the flip must also move the unconverted bytes. With height 5, old row 4 ends at
  // row 0, which a reversed write would leave at row 4.
  if (!whole) FlipImageRows(dst, width, height, 3);
}

void I420ToBGR24BottomUp(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  if (width < 2 || height < 2) {
    // The flip still runs so the result matches conversion followed by flip.
    FlipImageRows(dst, width, height, 3);  // nothing is converted
    return;
  }
  const uint8_t* u = src + size_t(width) * size_t(height);
  I420PlanesToBGR24BottomUp(decoder, dst, src, u, u + size_t(width / 2) * size_t(height / 2), width, height);
}

void YUY2ToBGR24BottomUp(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  // Even width means every pixel of every row is converted, so the direct reversed write is exact.
  if (width >= 2 && height >= 1 && (width & 1) == 0) {
    Yuy2Rows(YccConvertDsp, decoder, dst, src, width, height, true);
    return;
  }
  // Here YUY2ToBGR24 may convert nothing (width < 2 or height < 1), but the flip runs regardless.
  YUY2ToBGR24(decoder, dst, src, width, height);
  FlipImageRows(dst, width, height, 3);
}

void YUY2ToI420(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  if (width < 2 || height < 2) return;
  const size_t w = size_t(width), cw = size_t(width / 2), ch = size_t(height / 2);
  uint8_t* uPlane = dst + w * size_t(height);
  uint8_t* vPlane = uPlane + cw * ch;
  for (size_t r = 0; r < ch; ++r) {
    // Each YUY2 row is 2 * w bytes; this pair covers rows 2r and 2r + 1.
    const uint8_t* s0 = src + 2 * (2 * r) * w;
    const uint8_t* s1 = s0 + 2 * w;
    uint8_t* y0 = dst + 2 * r * w;
    uint8_t* y1 = y0 + w;
    for (size_t c = 0; c < cw; ++c) {
      const uint8_t* a = s0 + 4 * c;
      const uint8_t* b = s1 + 4 * c;
      // Luma bytes 0 and 2 of each 4-byte group are copied unchanged.
      y0[2 * c] = a[0];
      y0[2 * c + 1] = a[2];
      y1[2 * c] = b[0];
      y1[2 * c + 1] = b[2];
      // The two rows' chroma is averaged with truncation: 101 + 102 = 203, and 203 >> 1 = 101.
      uPlane[r * cw + c] = static_cast<uint8_t>((a[1] + b[1]) >> 1);
      vPlane[r * cw + c] = static_cast<uint8_t>((a[3] + b[3]) >> 1);
    }
  }
}

}  // namespace norvex
