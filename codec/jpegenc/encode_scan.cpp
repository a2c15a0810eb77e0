// The scan of JPEG_Encode: one MCU loop over a description of where each block of an MCU comes from,
// and the RGB input converters that feed it I420.
#include <cstdlib>
#include <memory>
#include <new>

#include "codec/jpegenc/jpeg_encoder.h"

namespace norvex::jpegenc {

namespace {

// A sample plane as the loop reads it: rows of `stride` bytes, one sample every `step` bytes; an MCU
// covers mcuCols x mcuRows samples of it.
struct ScanPlane {
  const uint8_t* base;
  size_t stride;
  int step;
  int mcuCols, mcuRows;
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

// The layout of the state's format over its plane pointers (padded size a x b).
ScanLayout LayoutFor(const JPEGEncoderState& s) {
  const size_t a = s.width;
  ScanLayout l{};
  switch (s.format) {
    case kFormatUYVY:
    case kFormatYUY2:
      l.mcuWidth = l.mcuHeight = 16;
      SetBlocks(l, k422Blocks);
      l.planes[0] = {s.plane[0], 2 * a, 2, 16, 16};
      l.planes[1] = {s.plane[1], 2 * a, 4, 8, 16};
      l.planes[2] = {s.plane[2], 2 * a, 4, 8, 16};
      break;
    case kFormatPlanar422:
      l.mcuWidth = l.mcuHeight = 16;
      SetBlocks(l, k422Blocks);
      l.planes[0] = {s.plane[0], a, 1, 16, 16};
      l.planes[1] = {s.plane[1], a / 2, 1, 8, 16};
      l.planes[2] = {s.plane[2], a / 2, 1, 8, 16};
      break;
    case kFormatPlanar444:
      l.mcuWidth = l.mcuHeight = 8;
      SetBlocks(l, k444Blocks);
      for (int p = 0; p < 3; ++p) l.planes[p] = {s.plane[p], a, 1, 8, 8};
      break;
    case kFormatGrey:
      l.mcuWidth = l.mcuHeight = 8;
      l.blockCount = 1;
      l.blocks[0] = {0, 0, 0};
      l.planes[0] = {s.plane[0], a, 1, 8, 8};
      break;
    default:  // 4:2:0: formats 0, 1 and the converted RGB input
      l.mcuWidth = l.mcuHeight = 16;
      SetBlocks(l, k420Blocks);
      l.planes[0] = {s.plane[0], a, 1, 16, 16};
      l.planes[1] = {s.plane[1], a / 2, 1, 8, 8};
      l.planes[2] = {s.plane[2], a / 2, 1, 8, 8};
      break;
  }
  return l;
}

template <int Step>
inline void LoadBlock(const uint8_t* p, size_t stride, int32_t* dst) {
  for (int r = 0; r < 8; ++r, p += stride, dst += 8)
    for (int c = 0; c < 8; ++c) dst[c] = static_cast<int32_t>(p[c * Step]) - 128;
}

void RunScan(JPEGEncoderState& s, const ScanLayout& l) {
  for (int k = 0; k < l.blockCount; ++k) s.blockComponent[k] = l.blocks[k].plane;
  s.dcPredictor[0] = s.dcPredictor[1] = s.dcPredictor[2] = 0;
  const size_t mcusAcross = s.width / l.mcuWidth, mcusDown = s.height / l.mcuHeight;
  for (size_t my = 0; my < mcusDown && !s.writer.full; ++my) {
    for (size_t mx = 0; mx < mcusAcross; ++mx) {
      for (int k = 0; k < l.blockCount; ++k) {
        const ScanBlock& b = l.blocks[k];
        const ScanPlane& p = l.planes[b.plane];
        const uint8_t* src = p.base + (my * p.mcuRows + b.y) * p.stride + (mx * p.mcuCols + b.x) * p.step;
        switch (p.step) {
          case 1:
            LoadBlock<1>(src, p.stride, s.block[k]);
            break;
          case 2:
            LoadBlock<2>(src, p.stride, s.block[k]);
            break;
          default:
            LoadBlock<4>(src, p.stride, s.block[k]);
            break;
        }
      }
      EncodeMCU(s);
    }
  }
  FlushBits(s.writer);
}

}  // namespace

bool EncodeScan(JPEGEncoderState& s) {
  const size_t ab = size_t{s.width} * s.height;
  const uint8_t* in = s.input;
  std::unique_ptr<uint8_t, decltype(&std::free)> converted(nullptr, &std::free);
  switch (s.format) {
    case kFormatI420:
      s.plane[0] = in, s.plane[1] = in + ab, s.plane[2] = in + ab * 5 / 4;
      break;
    case kFormatYV12:
      s.plane[0] = in, s.plane[1] = in + ab * 5 / 4, s.plane[2] = in + ab;
      break;
    case kFormatUYVY:
      s.plane[0] = in + 1, s.plane[1] = in, s.plane[2] = in + 2;
      break;
    case kFormatYUY2:
      s.plane[0] = in, s.plane[1] = in + 1, s.plane[2] = in + 3;
      break;
    case kFormatRgb555:
    case kFormatBgr24: {
      converted.reset(static_cast<uint8_t*>(std::malloc(ab * 3 / 2)));
      if (!converted) return false;
      if (s.format == kFormatBgr24)
        Rgb24ToI420(s, in, converted.get());
      else
        Rgb555ToI420(s, in, converted.get());
      s.plane[0] = converted.get(), s.plane[1] = converted.get() + ab, s.plane[2] = converted.get() + ab * 5 / 4;
      break;
    }
    case kFormatGrey:
      s.plane[0] = in;
      break;
    case kFormatPlanar422:
      s.plane[0] = in, s.plane[1] = in + ab, s.plane[2] = in + ab * 3 / 2;
      break;
    case kFormatPlanar444:
      s.plane[0] = in, s.plane[1] = in + ab, s.plane[2] = in + 2 * ab;
      break;
    default:
      return true;  // no layout: nothing is coded
  }
  RunScan(s, LayoutFor(s));
  return true;
}

}  // namespace norvex::jpegenc
