// The scan of JPEG_Encode: one MCU loop over a description of where each block of an MCU comes from,
// reading the caller's picture one MCU row (band) at a time, with the edge padding applied on the fly,
// and the bottom-up RGB input flipped in place and converted to I420 band by band.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "codec/core/color_tables.h"
#include "codec/jpegenc/block_gather.h"
#include "codec/jpegenc/encoder_kernels.h"
#include "codec/jpegenc/jpeg_encoder.h"

namespace norvex::jpegenc {

namespace {

constexpr int kBandRows = 16;
constexpr size_t kMaxMcuBytes = 32;  // one MCU of packed 4:2:2 rows

// The rows of an input plane (or the packed rows its three planes share) as one band sees them:
// rowBytes bytes a row, widened to paddedBytes by repeating the row's last `unit` bytes; rows past the
// last repeat it. Only the last MCU of a band's rows is copied, and only when the rows need widening.
struct ScanSource {
  const uint8_t* base;
  size_t rowBytes, paddedBytes, rows, unit;
  int bandRows;     // rows of the source in one MCU row
  size_t mcuBytes;  // bytes of one MCU across
  const uint8_t* row[kBandRows];
  const uint8_t* tailRow[kBandRows];  // the widened last MCU of each row
  uint8_t tail[kBandRows][kMaxMcuBytes];
};

// The rows of the band whose first row is `first`.
void LoadBand(ScanSource& s, size_t first) {
  const size_t lastMcu = s.paddedBytes - s.mcuBytes;
  for (int r = 0; r < s.bandRows; ++r) {
    const uint8_t* row = s.base + std::min(first + r, s.rows - 1) * s.rowBytes;
    s.row[r] = row;
    if (s.paddedBytes == s.rowBytes) continue;
    uint8_t* t = s.tail[r];
    for (size_t x = lastMcu; x < s.paddedBytes; ++x)
      t[x - lastMcu] = row[x < s.rowBytes ? x : s.rowBytes - s.unit + (x - s.rowBytes) % s.unit];
    s.tailRow[r] = t;
  }
}

// A sample plane: its source, the byte of its first sample in a pixel group, and the bytes from one
// sample to the next.
struct ScanPlane {
  int source;
  size_t offset;
  int step;
};

// One block of an MCU: its plane (= component) and its top-left sample within the MCU's area.
struct ScanBlock {
  int plane;
  int x, y;
};

struct ScanLayout {
  int mcuWidth, mcuHeight;  // pixels
  int blockCount;
  ScanBlock blocks[8];
  ScanPlane planes[3];
  int sourceCount;
  ScanSource sources[3];
  bool packed, uyvy;  // packed 4:2:2: the MCU's blocks come from one source in one pass
  bool planar420;     // 4:2:0: the MCU's six blocks in one pass
};

// Blocks of the MCU shapes: four luma quarters, then chroma blocks.
constexpr ScanBlock k420Blocks[6] = {{0, 0, 0}, {0, 8, 0}, {0, 0, 8}, {0, 8, 8}, {1, 0, 0}, {2, 0, 0}};
constexpr ScanBlock k422Blocks[8] = {{0, 0, 0}, {0, 8, 0}, {0, 0, 8}, {0, 8, 8},
                                     {1, 0, 0}, {1, 0, 8}, {2, 0, 0}, {2, 0, 8}};
constexpr ScanBlock k444Blocks[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};

template <size_t N>
void SetBlocks(ScanLayout& l, const ScanBlock (&blocks)[N]) {
  l.blockCount = static_cast<int>(N);
  for (size_t i = 0; i < N; ++i) l.blocks[i] = blocks[i];
}

// Planar sources, one a plane: row bytes and rows of the input, padded row bytes, band rows and MCU bytes.
void SetPlanar(ScanLayout& l, const uint8_t* const base[3], int count, const size_t rowBytes[3], const size_t rows[3],
               const size_t padded[3], const int bandRows[3], const size_t mcuBytes[3]) {
  l.sourceCount = count;
  for (int p = 0; p < count; ++p) {
    ScanSource& s = l.sources[p];
    s.base = base[p];
    s.rowBytes = rowBytes[p], s.paddedBytes = padded[p], s.rows = rows[p], s.unit = 1;
    s.bandRows = bandRows[p], s.mcuBytes = mcuBytes[p];
    l.planes[p] = {p, 0, 1};
  }
}

// The layout of the state's format over the caller's picture w x h (padded size a x b); the RGB
// layouts over the I420 band that their converter fills (a wide, one band of rows).
void LayoutFor(ScanLayout& l, const JPEGEncoderState& s, const uint8_t* band) {
  const size_t w = s.unpaddedWidth, h = s.unpaddedHeight, a = s.width, wh = w * h;
  const uint8_t* in = s.input;
  switch (s.format) {
    case kFormatUYVY:
    case kFormatYUY2: {
      l.mcuWidth = l.mcuHeight = 16;
      SetBlocks(l, k422Blocks);
      l.sourceCount = 1;
      l.sources[0].base = in;
      l.sources[0].rowBytes = 2 * w, l.sources[0].paddedBytes = 2 * a, l.sources[0].rows = h, l.sources[0].unit = 2;
      l.sources[0].bandRows = 16, l.sources[0].mcuBytes = 32;
      const bool yuy2 = s.format == kFormatYUY2;
      l.packed = true, l.uyvy = !yuy2;
      l.planes[0] = {0, yuy2 ? 0u : 1u, 2};
      l.planes[1] = {0, yuy2 ? 1u : 0u, 4};
      l.planes[2] = {0, yuy2 ? 3u : 2u, 4};
      return;
    }
    case kFormatPlanar422: {
      l.mcuWidth = l.mcuHeight = 16;
      SetBlocks(l, k422Blocks);
      const uint8_t* base[3] = {in, in + wh, in + wh + (w / 2) * h};
      const size_t rowBytes[3] = {w, w / 2, w / 2}, rows[3] = {h, h, h}, padded[3] = {a, a / 2, a / 2};
      const int bandRows[3] = {16, 16, 16};
      const size_t mcuBytes[3] = {16, 8, 8};
      SetPlanar(l, base, 3, rowBytes, rows, padded, bandRows, mcuBytes);
      return;
    }
    case kFormatPlanar444:
    case kFormatGrey: {
      l.mcuWidth = l.mcuHeight = 8;
      if (s.format == kFormatGrey) {
        l.blockCount = 1;
        l.blocks[0] = {0, 0, 0};
      } else {
        SetBlocks(l, k444Blocks);
      }
      const uint8_t* base[3] = {in, in + wh, in + 2 * wh};
      const size_t rowBytes[3] = {w, w, w}, rows[3] = {h, h, h}, padded[3] = {a, a, a};
      const int bandRows[3] = {8, 8, 8};
      const size_t mcuBytes[3] = {8, 8, 8};
      SetPlanar(l, base, s.format == kFormatGrey ? 1 : 3, rowBytes, rows, padded, bandRows, mcuBytes);
      return;
    }
    default: {  // 4:2:0: formats 0, 1 and the converted RGB input
      l.mcuWidth = l.mcuHeight = 16;
      SetBlocks(l, k420Blocks);
      l.planar420 = true;
      const int bandRows[3] = {16, 8, 8};
      const size_t mcuBytes[3] = {16, 8, 8}, padded[3] = {a, a / 2, a / 2};
      if (band != nullptr) {
        const uint8_t* base[3] = {band, band + 16 * a, band + 20 * a};
        const size_t rows[3] = {16, 8, 8};
        SetPlanar(l, base, 3, padded, rows, padded, bandRows, mcuBytes);
        return;
      }
      const size_t chroma = (w / 2) * (h / 2);
      const bool yv12 = s.format == kFormatYV12;
      const uint8_t* base[3] = {in, in + wh + (yv12 ? chroma : 0), in + wh + (yv12 ? 0 : chroma)};
      const size_t rowBytes[3] = {w, w / 2, w / 2}, rows[3] = {h, h / 2, h / 2};
      SetPlanar(l, base, 3, rowBytes, rows, padded, bandRows, mcuBytes);
      return;
    }
  }
}

// The RGB input (top-down rows of w pixels of `bytes` bytes) of one band converted into the I420 band
// (Y 16 rows of a, then Cb and Cr 8 rows of a/2), the rows widened and repeated as the padding does.
struct RgbBand {
  uint8_t* in;
  size_t w, h, a, bytes;
  void (*pair)(const RowPair&);
  uint8_t* out;
  size_t flipped;  // rows from the top already swapped with their mirror rows
};

// The caller's bottom-up picture turns top-down in place as the scan reaches it: the rows above
// `rows` (and their mirror rows) are swapped, each pair once, while the band's rows are in cache.
void FlipUpTo(RgbBand& c, size_t rows) {
  const size_t rowBytes = c.w * c.bytes;
  for (; c.flipped < std::min(rows, c.h / 2); ++c.flipped) {
    uint8_t* top = c.in + c.flipped * rowBytes;
    std::swap_ranges(top, top + rowBytes, c.in + (c.h - 1 - c.flipped) * rowBytes);
  }
}

void ConvertBand(RgbBand& c, size_t first) {
  FlipUpTo(c, first + kBandRows);
  const size_t cells = c.w / 2, tailPixels = c.a - 2 * cells;
  for (size_t r = 0; r < kBandRows; r += 2) {
    const uint8_t* rows[2];
    for (size_t i = 0; i < 2; ++i) rows[i] = c.in + std::min(first + r + i, c.h - 1) * c.w * c.bytes;
    uint8_t* yTop = c.out + r * c.a;
    uint8_t* cb = c.out + 16 * c.a + r / 2 * (c.a / 2);
    uint8_t* cr = cb + 4 * c.a;
    c.pair(RowPair{rows[0], rows[1], yTop, yTop + c.a, cb, cr, cells});
    if (tailPixels == 0) continue;
    // The cells from the last whole one to the padded width, from widened copies of the rows.
    uint8_t tail[2][kBandRows * 3];
    for (size_t i = 0; i < 2; ++i)
      for (size_t p = 0; p < tailPixels; ++p)
        std::memcpy(tail[i] + p * c.bytes, rows[i] + std::min(2 * cells + p, c.w - 1) * c.bytes, c.bytes);
    c.pair(RowPair{tail[0], tail[1], yTop + 2 * cells, yTop + c.a + 2 * cells, cb + cells, cr + cells, tailPixels / 2});
  }
}

void RunScan(JPEGEncoderState& s, ScanLayout& l, RgbBand* rgb) {
  for (int k = 0; k < l.blockCount; ++k) s.blockComponent[k] = l.blocks[k].plane;
  s.dcPredictor[0] = s.dcPredictor[1] = s.dcPredictor[2] = 0;
  const auto gather = JpegEncoderDsp.gatherBlock;
  const auto packed = JpegEncoderDsp.gatherPacked422;
  const auto planar420 = JpegEncoderDsp.gatherPlanar420;
  const size_t mcusAcross = s.width / l.mcuWidth, mcusDown = s.height / l.mcuHeight;
  for (size_t my = 0; my < mcusDown && !s.writer.full; ++my) {
    if (rgb != nullptr) ConvertBand(*rgb, my * kBandRows);
    for (int i = 0; i < l.sourceCount; ++i)
      LoadBand(l.sources[i], rgb != nullptr ? 0 : my * static_cast<size_t>(l.sources[i].bandRows));
    for (size_t mx = 0; mx < mcusAcross; ++mx) {
      const bool last = mx + 1 == mcusAcross;
      if (l.planar420) {
        Mcu420Rows m;
        for (int i = 0; i < 3; ++i) {
          const ScanSource& src = l.sources[i];
          const bool tail = last && src.paddedBytes != src.rowBytes;
          m.rows[i] = tail ? src.tailRow : src.row;
          m.x[i] = tail ? 0 : mx * src.mcuBytes;
        }
        planar420(m, s.block);
        EncodeMCU(s);
        continue;
      }
      if (l.packed) {
        const ScanSource& src = l.sources[0];
        if (last && src.paddedBytes != src.rowBytes)
          packed(src.tailRow, 0, l.uyvy, s.block);
        else
          packed(src.row, mx * src.mcuBytes, l.uyvy, s.block);
        EncodeMCU(s);
        continue;
      }
      for (int k = 0; k < l.blockCount; ++k) {
        const ScanBlock& b = l.blocks[k];
        const ScanPlane& p = l.planes[b.plane];
        const ScanSource& src = l.sources[p.source];
        const size_t x = p.offset + static_cast<size_t>(b.x) * p.step;
        if (last && src.paddedBytes != src.rowBytes)
          gather(&src.tailRow[b.y], x, p.step, s.block[k]);
        else
          gather(&src.row[b.y], mx * src.mcuBytes + x, p.step, s.block[k]);
      }
      EncodeMCU(s);
    }
  }
  if (rgb != nullptr) FlipUpTo(*rgb, rgb->h);  // the rows a scan stopped early did not reach
  FlushBits(s.writer);
}

}  // namespace

void GatherBlockC(const uint8_t* const rows[8], size_t x, int step, int32_t out[64]) {
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) out[8 * r + c] = static_cast<int32_t>(rows[r][x + c * step]) - 128;
}

void GatherPlanar420C(const Mcu420Rows& m, int32_t out[6][64]) {
  for (int q = 0; q < 4; ++q) GatherBlockC(m.rows[0] + 8 * (q / 2), m.x[0] + 8 * (q % 2), 1, out[q]);
  GatherBlockC(m.rows[1], m.x[1], 1, out[4]);
  GatherBlockC(m.rows[2], m.x[2], 1, out[5]);
}

void GatherPacked422C(const uint8_t* const rows[16], size_t x, bool uyvy, int32_t out[8][64]) {
  const size_t luma = uyvy ? 1 : 0, cb = uyvy ? 0 : 1, cr = uyvy ? 2 : 3;
  for (int half = 0; half < 2; ++half) {
    const uint8_t* const* band = rows + 8 * half;
    GatherBlockC(band, x + luma, 2, out[2 * half]);
    GatherBlockC(band, x + luma + 16, 2, out[2 * half + 1]);
    GatherBlockC(band, x + cb, 4, out[4 + half]);
    GatherBlockC(band, x + cr, 4, out[6 + half]);
  }
}

bool EncodeScan(JPEGEncoderState& s) {
  if (s.format > kFormatPlanar444 || s.format == 6) return true;  // no layout: nothing is coded
  const bool rgb = s.format == kFormatRgb555 || s.format == kFormatBgr24;
  std::unique_ptr<uint8_t, decltype(&std::free)> band(nullptr, &std::free);
  RgbBand convert{};
  if (rgb) {
    const bool bgr = s.format == kFormatBgr24;
    band.reset(static_cast<uint8_t*>(std::malloc(size_t{s.width} * 24)));
    if (!band) {
      FlipImageRows(s.input, static_cast<int32_t>(s.unpaddedWidth), static_cast<int32_t>(s.unpaddedHeight),
                    bgr ? 3 : 2);
      return false;
    }
    convert = {s.input,          s.unpaddedWidth,
               s.unpaddedHeight, s.width,
               bgr ? 3u : 2u,    bgr ? JpegEncoderDsp.bgr24RowPair : Rgb555RowPairC,
               band.get(),       0};
  }
  ScanLayout l{};
  LayoutFor(l, s, band.get());
  RunScan(s, l, rgb ? &convert : nullptr);
  return true;
}

}  // namespace norvex::jpegenc
