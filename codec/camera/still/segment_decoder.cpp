#include "codec/camera/still/segment_decoder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "codec/camera/frame/qjpg_format.h"
#include "codec/core/jpeg_tables.h"

namespace norvex::still {

namespace {

// Where a component's samples lie in the working buffer, as multiples of the picture size:
// offset = w*h*areaNum/areaDen + w*widthMul + add; row step = w*rowNum/rowDen.
struct ComponentPlacement {
  uint8_t blocksAcross, blocksDown, quantIndex;
  uint8_t areaNum, areaDen, widthMul, add;
  uint8_t step, rowNum, rowDen;
};

struct SegmentLayout {
  uint8_t count;
  uint8_t mcuWidthShift, mcuHeightShift;
  uint8_t bufferNum, bufferDen;  // buffer = w*h*bufferNum/bufferDen bytes
  bool goesOnPastEnd;            // the mosaic keeps decoding after the data ran out
  ComponentPlacement c[4];
};

// clang-format off
constexpr SegmentLayout kLayouts[4] = {
    // Mosaic cells: Y1 Cb over Cr Y2 in each 2x2 cell of one w x h picture.
    {4, 4, 4, 3, 1, true,
     {{1, 1, 0, 0, 1, 0, 0, 2, 2, 1}, {1, 1, 1, 0, 1, 0, 1, 2, 2, 1},
      {1, 1, 1, 0, 1, 1, 0, 2, 2, 1}, {1, 1, 0, 0, 1, 1, 1, 2, 2, 1}}},
    // 4:2:0: Y, then U and V of (w/2) x (h/2).
    {3, 4, 4, 3, 2, false,
     {{2, 2, 0, 0, 1, 0, 0, 1, 1, 1}, {1, 1, 1, 1, 1, 0, 0, 1, 1, 2}, {1, 1, 1, 5, 4, 0, 0, 1, 1, 2}, {}}},
    // 4:2:2: Y, then U and V of (w/2) x h.
    {3, 4, 3, 2, 1, false,
     {{2, 1, 0, 0, 1, 0, 0, 1, 1, 1}, {1, 1, 1, 1, 1, 0, 0, 1, 1, 2}, {1, 1, 1, 3, 2, 0, 0, 1, 1, 2}, {}}},
    // 4:4:4: Y, U, V of w x h.
    {3, 3, 3, 3, 1, false,
     {{1, 1, 0, 0, 1, 0, 0, 1, 1, 1}, {1, 1, 1, 1, 1, 0, 0, 1, 1, 1}, {1, 1, 1, 2, 1, 0, 0, 1, 1, 1}, {}}},
};
// clang-format on

// Dequantises all 64 coefficients, trunc(coefficient x factor) in double (the conversion truncates),
// held to the 32-bit range that corrupt data can leave; transforms, and stores the block at `at`
// (8 rows of 8 at step and rowStep), each sample clamped to 0..255 as sampleClamp does.
void StoreBlock(PipelineContext* c, const double* q, uint8_t* at, size_t step, size_t rowStep) {
  int32_t* coef = c->coefficients;
  for (int i = 0; i < 64; ++i) {
    const double p = std::min(std::max(static_cast<double>(coef[i]) * q[i], -2147483648.0), 2147483647.0);
    coef[i] = static_cast<int32_t>(p);
  }
  int32_t samples[64];
  InverseDct8x8(coef, samples);
  uint8_t bytes[64];
  for (int i = 0; i < 64; ++i) bytes[i] = static_cast<uint8_t>(std::min(std::max(samples[i], 0), 255));
  for (int r = 0; r < 8; ++r) {
    uint8_t* row = at + r * rowStep;
    if (step == 1) {
      std::memcpy(row, bytes + 8 * r, 8);
    } else {
      for (int x = 0; x < 8; ++x) row[x * step] = bytes[8 * r + x];
    }
  }
}

}  // namespace

uint64_t SegmentBufferSize(SegmentLayoutId layout, uint64_t width, uint64_t height) {
  const SegmentLayout& l = kLayouts[layout];
  return width * height * l.bufferNum / l.bufferDen;
}

int ReadSegmentSize(PipelineContext* c) {
  uint32_t h = TakeByte(c) << 8;
  h |= TakeByte(c);
  if (h != c->height) return kSegmentRejected;
  uint32_t w = TakeByte(c) << 8;
  w |= TakeByte(c);
  if (w != c->width) return kSegmentRejected;
  return kSegmentDone;
}

int DecodeSegmentBody(PipelineContext* c, SegmentLayoutId layoutId) {
  const SegmentLayout& l = kLayouts[layoutId];
  const uint64_t w = c->width, h = c->height, area = w * h;
  c->pixelCount = static_cast<uint32_t>(area);
  const uint64_t size = SegmentBufferSize(layoutId, w, h);
  uint8_t* buffer = static_cast<uint8_t*>(std::malloc(size > 0 ? size : 1));
  if (buffer == nullptr) return kSegmentNoMemory;
  std::memset(buffer, 128, size);
  c->workBuffer = buffer;
  c->mcusAcross = static_cast<uint32_t>(w >> l.mcuWidthShift);
  c->mcuRows = static_cast<uint32_t>(h >> l.mcuHeightShift);
  const uint32_t set = c->quantSet < kQuantSetCount ? c->quantSet : 0;
  c->quantTables[0] = QuantSetDouble[set][0];
  c->quantTables[1] = QuantSetDouble[set][1];

  size_t step[4], rowStep[4];
  for (int k = 0; k < l.count; ++k) {
    const ComponentPlacement& p = l.c[k];
    c->components[k] = SegmentComponentState{p.blocksAcross, p.blocksDown, p.quantIndex};
    c->planes[k] = buffer + area * p.areaNum / p.areaDen + w * p.widthMul + p.add;
    step[k] = p.step;
    rowStep[k] = w * p.rowNum / p.rowDen;
    c->dcPredictor[k] = 0;
  }

  for (uint32_t my = 0; my < c->mcuRows; ++my) {
    for (uint32_t mx = 0; mx < c->mcusAcross; ++mx) {
      for (uint32_t k = 0; k < l.count; ++k) {
        const SegmentComponentState& s = c->components[k];
        uint8_t* mcu =
            c->planes[k] + size_t(my) * s.blocksDown * 8 * rowStep[k] + size_t(mx) * s.blocksAcross * 8 * step[k];
        for (uint32_t by = 0; by < s.blocksDown; ++by) {
          for (uint32_t bx = 0; bx < s.blocksAcross; ++bx) {
            std::memset(c->coefficients, 0, sizeof c->coefficients);
            int r = DecodeSegmentDC(c, k);
            if (r == 0 || (r == 11 && l.goesOnPastEnd)) r = DecodeSegmentAC(c);
            if (r != 0 && !(r == 11 && l.goesOnPastEnd)) return l.goesOnPastEnd ? r : 1;
            StoreBlock(c, c->quantTables[s.quantIndex], mcu + by * 8 * rowStep[k] + bx * 8 * step[k], step[k],
                       rowStep[k]);
          }
        }
      }
    }
  }
  AlignBits(c);
  return kSegmentDone;
}

int DecodeSegment(PipelineContext* c, SegmentLayoutId layout) {
  const int r = ReadSegmentSize(c);
  return r != kSegmentDone ? r : DecodeSegmentBody(c, layout);
}

int DecodeMosaicSegment(PipelineContext* c) { return DecodeSegment(c, kLayoutMosaic); }
int DecodeYuv420Segment(PipelineContext* c) { return DecodeSegment(c, kLayout420); }
int DecodeYuv422Segment(PipelineContext* c) { return DecodeSegment(c, kLayout422); }
int DecodeYuv444Segment(PipelineContext* c) { return DecodeSegment(c, kLayout444); }

void ReleaseWorkBuffer(PipelineContext* c) {
  std::free(c->workBuffer);
  c->workBuffer = nullptr;
  for (uint8_t*& p : c->planes) p = nullptr;
}

}  // namespace norvex::still
