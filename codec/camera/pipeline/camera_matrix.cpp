/*
 * Turns the decoded mosaic, cells of two rows holding Y1 Cb over Cr Y2, into a Bayer picture or a
 * half-size BGR24 picture, and packed Y Cb Cr pixels into BGR24. The loops here only work out
 * where each pair of source rows and each destination row lies and pass them to a kernel of a
 * YccConvertKernels table. Each top-down step has a With form, a YccConvertDsp form and a C form
 * on YccConvertKernelsFor(0).
 */
#include "codec/camera/pipeline/camera_matrix.h"

#include <cstddef>

#include "codec/camera/frame/qjpg_tables.h"
#include "codec/core/color_tables.h"

namespace norvex {

namespace {

// bottomUp: row y goes to row height - 1 - y of dst.
void BayerRows(const YccConvertKernels& kernels, const QJPGDecoder* /*decoder*/, uint8_t* dst, const uint8_t* src,
               int32_t width, int32_t height, bool bottomUp) {
  // Below two columns or rows no whole cell exists and nothing is written; an odd last column or
  // row is left untouched too, e.g. width 5 gives cells = 2 and bytes 0..3 of each row.
  if (width < 2 || height < 2) return;
  const size_t w = size_t(width), cells = size_t(width / 2);
  for (int32_t cy = 0; cy < height / 2; ++cy) {
    const uint8_t* s0 = src + 2 * size_t(cy) * w;
    // Bottom-up, cell row cy's top source row goes to row height − 1 − 2cy and its bottom row just
    // above it: height 4 writes rows 3, 2 for cy 0 and rows 1, 0 for cy 1.
    uint8_t* d0 = dst + (bottomUp ? size_t(height - 1 - 2 * cy) : 2 * size_t(cy)) * w;
    kernels.mosaicRowsToBayer(d0, bottomUp ? d0 - w : d0 + w, s0, s0 + w, cells);
  }
}

}  // namespace

void MosaicToBayerWith(const YccConvertKernels& kernels, const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src,
                       int32_t width, int32_t height) {
  BayerRows(kernels, decoder, dst, src, width, height, false);
}

// With an odd width or height some bytes are not written, and the flip moves them too: those sizes are
// converted top-down and then flipped.
void MosaicToBayerBottomUp(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width,
                           int32_t height) {
  // (width | height) & 1 tests both low bits at once: 6 × 5 gives 7, odd, so the top-down pass and
  // the flip are taken.
  if (width >= 2 && height >= 2 && ((width | height) & 1) == 0) {
    BayerRows(YccConvertDsp, decoder, dst, src, width, height, true);
    return;
  }
  MosaicToBayer(decoder, dst, src, width, height);
  FlipImageRows(dst, width, height, 1);
}

void MosaicToBayer(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  MosaicToBayerWith(YccConvertDsp, decoder, dst, src, width, height);
}

void MosaicToBayerC(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  MosaicToBayerWith(YccConvertKernelsFor(0), decoder, dst, src, width, height);
}

void MosaicToBGR24HalfWith(const YccConvertKernels& kernels, const QJPGDecoder* /*decoder*/, uint8_t* dst,
                           const uint8_t* src, int32_t width, int32_t height) {
  if (width < 2 || height < 2) return;
  const size_t w = size_t(width), cells = size_t(width / 2);
  for (int32_t cy = 0; cy < height / 2; ++cy) {
    const uint8_t* s0 = src + 2 * size_t(cy) * w;
    // Output rows are cells × 3 bytes with no padding: width 6 gives 9 bytes a row.
    kernels.mosaicRowsToBGR24Half(dst + size_t(cy) * cells * 3, s0, s0 + w, cells);
  }
}

void MosaicToBGR24Half(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  MosaicToBGR24HalfWith(YccConvertDsp, decoder, dst, src, width, height);
}

void MosaicToBGR24HalfC(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  MosaicToBGR24HalfWith(YccConvertKernelsFor(0), decoder, dst, src, width, height);
}

namespace {

// rows rows of width pixels; bottomUp: row y goes to row rows - 1 - y of dst.
void PackedRows(const YccConvertKernels& kernels, uint8_t* dst, const uint8_t* src, size_t width, size_t rows,
                bool bottomUp) {
  // A negative stride from the start of the last row makes the kernel fill dst from the bottom up.
  const ptrdiff_t stride = bottomUp ? -ptrdiff_t(3 * width) : ptrdiff_t(3 * width);
  kernels.packedYccRowsToBGR24(bottomUp ? dst + 3 * width * (rows - 1) : dst, stride, src, width, rows);
}

}  // namespace

// Top-down the picture is one row of width x height pixels.
void PackedYCbCrToBGR24With(const YccConvertKernels& kernels, const QJPGDecoder* /*decoder*/, uint8_t* dst,
                            const uint8_t* src, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return;
  // Neither buffer has row padding, so 4 × 2 is passed as 8 pixels in one call.
  PackedRows(kernels, dst, src, size_t(width) * size_t(height), 1, false);
}

void PackedYCbCrToBGR24BottomUp(const QJPGDecoder* /*decoder*/, uint8_t* dst, const uint8_t* src, int32_t width,
                                int32_t height) {
  // Returns before rows − 1 is computed, which would wrap for rows = 0.
  if (width <= 0 || height <= 0) return;
  PackedRows(YccConvertDsp, dst, src, size_t(width), size_t(height), true);
}

void PackedYCbCrToBGR24(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  PackedYCbCrToBGR24With(YccConvertDsp, decoder, dst, src, width, height);
}

void PackedYCbCrToBGR24C(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  PackedYCbCrToBGR24With(YccConvertKernelsFor(0), decoder, dst, src, width, height);
}

}  // namespace norvex
