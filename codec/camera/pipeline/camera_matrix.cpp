#include "codec/camera/pipeline/camera_matrix.h"

#include <cstddef>

#include "codec/camera/frame/qjpg_tables.h"
#include "codec/core/color_tables.h"

namespace norvex {

namespace {

// bottomUp: row y goes to row height - 1 - y of dst.
void BayerRows(const YccConvertKernels& kernels, const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src,
               int32_t width, int32_t height, bool bottomUp) {
  const uint8_t* clamp = decoder->sampleClamp;
  if (width < 2 || height < 2) return;
  const size_t w = size_t(width), cells = size_t(width / 2);
  for (int32_t cy = 0; cy < height / 2; ++cy) {
    const uint8_t* s0 = src + 2 * size_t(cy) * w;
    const uint8_t* s1 = s0 + w;
    uint8_t* d0 = dst + (bottomUp ? size_t(height - 1 - 2 * cy) : 2 * size_t(cy)) * w;
    uint8_t* d1 = bottomUp ? d0 - w : d0 + w;
    for (size_t cx = kernels.mosaicRowsToBayer(d0, d1, s0, s1, cells); cx < cells; ++cx) {
      const int y1 = s0[2 * cx], cb = s0[2 * cx + 1], cr = s1[2 * cx], y2 = s1[2 * cx + 1];
      const uint8_t r = CameraRed(clamp, y1, cb, cr), b = CameraBlue(clamp, y1, cb);
      d0[2 * cx] = CameraGreen(clamp, y1, cb, cr);
      d0[2 * cx + 1] = r;
      d1[2 * cx] = b;
      d1[2 * cx + 1] = CameraSecondGreen(clamp, y2, r, b);
    }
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

void MosaicToBGR24HalfWith(const YccConvertKernels& kernels, const QJPGDecoder* decoder, uint8_t* dst,
                           const uint8_t* src, int32_t width, int32_t height) {
  const uint8_t* clamp = decoder->sampleClamp;
  if (width < 2 || height < 2) return;
  const size_t w = size_t(width), cells = size_t(width / 2);
  for (int32_t cy = 0; cy < height / 2; ++cy) {
    const uint8_t* s0 = src + 2 * size_t(cy) * w;
    const uint8_t* s1 = s0 + w;
    uint8_t* row = dst + size_t(cy) * cells * 3;
    for (size_t cx = kernels.mosaicRowsToBGR24Half(row, s0, s1, cells); cx < cells; ++cx) {
      uint8_t* d = row + 3 * cx;
      const int y1 = s0[2 * cx], cb = s0[2 * cx + 1], cr = s1[2 * cx];
      d[0] = CameraBlue(clamp, y1, cb);
      d[1] = CameraGreen(clamp, y1, cb, cr);
      d[2] = CameraRed(clamp, y1, cb, cr);
    }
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
void PackedRows(const YccConvertKernels& kernels, const uint8_t* clamp, uint8_t* dst, const uint8_t* src, size_t width,
                size_t rows, bool bottomUp) {
  const ptrdiff_t stride = bottomUp ? -ptrdiff_t(3 * width) : ptrdiff_t(3 * width);
  uint8_t* first = bottomUp ? dst + 3 * width * (rows - 1) : dst;
  const size_t done = kernels.packedYccRowsToBGR24(first, stride, src, width, rows);
  for (size_t y = 0; y < rows; ++y) {
    const uint8_t* s = src + 3 * (width * y + done);
    uint8_t* d = first + ptrdiff_t(y) * stride + 3 * done;
    for (size_t i = done; i < width; ++i, s += 3, d += 3) {
      const int luma = s[0], cb = s[1], cr = s[2];
      d[0] = CameraBlue(clamp, luma, cb);
      d[1] = CameraGreen(clamp, luma, cb, cr);
      d[2] = CameraRed(clamp, luma, cb, cr);
    }
  }
}

}  // namespace

// Top-down the picture is one row of width x height pixels.
void PackedYCbCrToBGR24With(const YccConvertKernels& kernels, const QJPGDecoder* decoder, uint8_t* dst,
                            const uint8_t* src, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return;
  PackedRows(kernels, decoder->sampleClamp, dst, src, size_t(width) * size_t(height), 1, false);
}

void PackedYCbCrToBGR24BottomUp(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width,
                                int32_t height) {
  if (width <= 0 || height <= 0) return;
  PackedRows(YccConvertDsp, decoder->sampleClamp, dst, src, size_t(width), size_t(height), true);
}

void PackedYCbCrToBGR24(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  PackedYCbCrToBGR24With(YccConvertDsp, decoder, dst, src, width, height);
}

void PackedYCbCrToBGR24C(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  PackedYCbCrToBGR24With(YccConvertKernelsFor(0), decoder, dst, src, width, height);
}

}  // namespace norvex
