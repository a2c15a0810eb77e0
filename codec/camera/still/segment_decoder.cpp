#include "codec/camera/still/segment_decoder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "codec/camera/frame/qjpg_fast_reader.h"
#include "codec/camera/frame/qjpg_format.h"
#include "codec/core/inverse_dct.h"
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

// A coefficient times its factor in double, held to the 32-bit range that corrupt data can leave, then
// truncated.
inline int32_t Dequantise(int32_t coefficient, double factor) {
  return static_cast<int32_t>(
      std::min(std::max(static_cast<double>(coefficient) * factor, -2147483648.0), 2147483647.0));
}

// Stores a block's samples (8 rows of 8 bytes, 8 apart) at `at`, 8 rows of 8 at step and rowStep.
void PlaceBlock(const uint8_t* bytes, uint8_t* at, size_t step, size_t rowStep) {
  for (int r = 0; r < 8; ++r) {
    uint8_t* row = at + r * rowStep;
    if (step == 1) {
      std::memcpy(row, bytes + 8 * r, 8);
    } else {
      for (int x = 0; x < 8; ++x) row[x * step] = bytes[8 * r + x];
    }
  }
}

// Dequantises all 64 coefficients, transforms, and stores the block at `at`, each sample clamped to
// 0..255 as sampleClamp does.
void StoreBlock(PipelineContext* c, const double* q, uint8_t* at, size_t step, size_t rowStep) {
  int32_t* coef = c->coefficients;
  for (int i = 0; i < 64; ++i) coef[i] = Dequantise(coef[i], q[i]);
  int32_t samples[64];
  InverseDct8x8(coef, samples);
  uint8_t bytes[64];
  for (int i = 0; i < 64; ++i) bytes[i] = static_cast<uint8_t>(std::min(std::max(samples[i], 0), 255));
  PlaceBlock(bytes, at, step, rowStep);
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

namespace {

// Where the blocks of a segment go: each component's plane, sample step and row step, and the blocks of
// one MCU in decoding order with their component and place within the MCU.
struct SegmentPlan {
  size_t step[4], rowStep[4], mcuAcross[4], mcuDown[4];
  uint32_t blockCount;
  uint32_t blockComponent[6];
  size_t blockOffset[6];
  uint8_t* At(const PipelineContext* c, uint32_t mx, uint32_t my, uint32_t b) const {
    const uint32_t k = blockComponent[b];
    return c->planes[k] + my * mcuDown[k] + mx * mcuAcross[k] + blockOffset[b];
  }
};

// Takes the working buffer and sets the context's planes, factors, MCU counts and predictors; false when
// the buffer cannot be taken. The buffer is filled with 128 from byte `fillFrom` on.
bool BeginSegment(PipelineContext* c, SegmentLayoutId layoutId, SegmentPlan* plan, uint64_t fillFrom) {
  const SegmentLayout& l = kLayouts[layoutId];
  const uint64_t w = c->width, h = c->height, area = w * h;
  c->pixelCount = static_cast<uint32_t>(area);
  const uint64_t size = SegmentBufferSize(layoutId, w, h);
  uint8_t* buffer = static_cast<uint8_t*>(std::malloc(size > 0 ? size : 1));
  if (buffer == nullptr) return false;
  if (fillFrom < size) std::memset(buffer + fillFrom, 128, size - fillFrom);
  c->workBuffer = buffer;
  c->mcusAcross = static_cast<uint32_t>(w >> l.mcuWidthShift);
  c->mcuRows = static_cast<uint32_t>(h >> l.mcuHeightShift);
  const uint32_t set = c->quantSet < kQuantSetCount ? c->quantSet : 0;
  c->quantTables[0] = QuantSetDouble[set][0];
  c->quantTables[1] = QuantSetDouble[set][1];
  plan->blockCount = 0;
  for (uint32_t k = 0; k < l.count; ++k) {
    const ComponentPlacement& p = l.c[k];
    c->components[k] = SegmentComponentState{p.blocksAcross, p.blocksDown, p.quantIndex};
    c->planes[k] = buffer + area * p.areaNum / p.areaDen + w * p.widthMul + p.add;
    c->dcPredictor[k] = 0;
    const size_t step = p.step, rowStep = w * p.rowNum / p.rowDen;
    plan->step[k] = step;
    plan->rowStep[k] = rowStep;
    plan->mcuAcross[k] = size_t(p.blocksAcross) * 8 * step;
    plan->mcuDown[k] = size_t(p.blocksDown) * 8 * rowStep;
    for (uint32_t by = 0; by < p.blocksDown; ++by)
      for (uint32_t bx = 0; bx < p.blocksAcross; ++bx) {
        plan->blockComponent[plan->blockCount] = k;
        plan->blockOffset[plan->blockCount++] = by * 8 * rowStep + bx * 8 * step;
      }
  }
  return true;
}

// One block through the byte-at-a-time reader, stored at `at`: 0, or the segment's result on a bad block.
int DecodeBlockPlain(PipelineContext* c, const SegmentLayout& l, uint32_t k, uint8_t* at, size_t step, size_t rowStep) {
  std::memset(c->coefficients, 0, sizeof c->coefficients);
  int r = DecodeSegmentDC(c, k);
  if (r == 0 || (r == 11 && l.goesOnPastEnd)) r = DecodeSegmentAC(c);
  if (r != 0 && !(r == 11 && l.goesOnPastEnd)) return l.goesOnPastEnd ? r : 1;
  StoreBlock(c, c->quantTables[c->components[k].quantIndex], at, step, rowStep);
  return 0;
}

// The window over the byte-at-a-time reader's state at a block boundary, while it has bytes left to
// read; `floor` keeps where the window started: that reader never gives back what it fetched.
bool StartWindow(const PipelineContext* c, BitWindow* w, const uint8_t** floor) {
  if (Cursor.position >= Cursor.end) return false;
  w->count = c->bitCount;
  w->bits = w->count > 0 ? static_cast<uint64_t>(c->bitBuffer) << (64 - w->count) : 0;
  w->lookCount = 8;
  w->next = *floor = Cursor.source + Cursor.position;
  w->end = Cursor.source + Cursor.end;
  return true;
}

// Writes the byte-at-a-time reader's state at this block boundary. It fetches a byte only when a
// look-up finds fewer than 8 bits or value bits are missing, so it holds the bytes up to the last
// look-up's 8 bits or up to what has been taken, whichever reaches further (and at least what it held
// at the window's start); the rest of the window is handed back, stepping back over FF 00 pairs. A
// last look-up on fewer than 8 bits (the window ran on in front of FF and a byte other than 00) made it
// fetch those two bytes as data.
void WindowToPlain(const BitWindow& w, const uint8_t* floor, PipelineContext* c) {
  if (w.lookCount < 8) {
    const uint32_t held = w.count > 0 ? static_cast<uint32_t>(w.bits >> (64 - w.count)) : 0;
    c->bitCount = w.count + 16;
    c->bitBuffer = (held << 16) | 0xFF00u | w.next[1];
    Cursor.position = static_cast<uint64_t>(w.next + 2 - Cursor.source);
    return;
  }
  int32_t bytes = (w.lookCount - 8 < w.count ? w.lookCount - 8 : w.count) >> 3;
  int32_t held = w.count;
  const uint8_t* p = w.next;
  for (; bytes > 0 && p > floor; --bytes, held -= 8) p -= (p - floor >= 2 && p[-1] == 0 && p[-2] == 0xFF) ? 2 : 1;
  c->bitCount = held;
  c->bitBuffer = held > 0 ? static_cast<uint32_t>(w.bits >> (64 - held)) : 0;
  Cursor.position = static_cast<uint64_t>(p - Cursor.source);
}

// 128 over every block from block b of MCU (mx, my) on, which a segment that stopped there left unstored.
void FillRest(const PipelineContext* c, const SegmentPlan& plan, uint32_t mx, uint32_t my, uint32_t b) {
  for (; my < c->mcuRows; ++my, mx = 0)
    for (; mx < c->mcusAcross; ++mx, b = 0)
      for (; b < plan.blockCount; ++b) {
        uint8_t* at = plan.At(c, mx, my, b);
        const uint32_t k = plan.blockComponent[b];
        for (int r = 0; r < 8; ++r)
          for (int x = 0; x < 8; ++x) at[r * plan.rowStep[k] + x * plan.step[k]] = 128;
      }
}

// Transforms and stores blocks from..to-1 of MCU (mx, my) from their dequantised coefficients, two at a
// time (blocks coded within their 4 x 4 corner with each other), and clears the coefficients coded.
void StoreBlocks(const SegmentPlan& plan, uint32_t mx, uint32_t my, uint32_t from, uint32_t to, int32_t (*coef)[64],
                 const uint8_t* last, const PipelineContext* c) {
  const InverseDctKernels& k = InverseDctDsp;
  uint8_t bytes[2][64];
  const auto target = [&](uint32_t b, int i, size_t* stride) {
    const bool direct = plan.step[plan.blockComponent[b]] == 1;
    *stride = direct ? plan.rowStep[plan.blockComponent[b]] : 8;
    return direct ? plan.At(c, mx, my, b) : bytes[i];
  };
  const auto place = [&](uint32_t b, int i) {
    const uint32_t comp = plan.blockComponent[b];
    if (plan.step[comp] != 1) PlaceBlock(bytes[i], plan.At(c, mx, my, b), plan.step[comp], plan.rowStep[comp]);
    for (int z = 0; z <= last[b]; ++z) coef[b][ZigzagOrder[z]] = 0;
  };
  int32_t pending[2] = {-1, -1};  // a block waiting for a partner: coded within the corner, or not
  for (uint32_t b = from; b < to; ++b) {
    const int kind = last[b] <= kCornerLast ? 0 : 1;
    if (pending[kind] < 0) {
      pending[kind] = static_cast<int32_t>(b);
      continue;
    }
    const uint32_t a = static_cast<uint32_t>(pending[kind]);
    pending[kind] = -1;
    size_t strideA, strideB;
    uint8_t* outA = target(a, 0, &strideA);
    uint8_t* outB = target(b, 1, &strideB);
    (kind == 0 ? k.inverseDctStore8x8PairCorner : k.inverseDctStore8x8Pair)(coef[a], outA, strideA, coef[b], outB,
                                                                            strideB);
    place(a, 0);
    place(b, 1);
  }
  for (const int32_t a : pending) {
    if (a < 0) continue;
    size_t stride;
    uint8_t* out = target(static_cast<uint32_t>(a), 0, &stride);
    k.inverseDctStore8x8(coef[a], out, stride);
    place(static_cast<uint32_t>(a), 0);
  }
}

}  // namespace

int DecodeSegmentBodyPlain(PipelineContext* c, SegmentLayoutId layoutId) {
  const SegmentLayout& l = kLayouts[layoutId];
  SegmentPlan plan;
  if (!BeginSegment(c, layoutId, &plan, 0)) return kSegmentNoMemory;
  for (uint32_t my = 0; my < c->mcuRows; ++my)
    for (uint32_t mx = 0; mx < c->mcusAcross; ++mx)
      for (uint32_t b = 0; b < plan.blockCount; ++b) {
        const uint32_t k = plan.blockComponent[b];
        if (const int r = DecodeBlockPlain(c, l, k, plan.At(c, mx, my, b), plan.step[k], plan.rowStep[k]); r != 0)
          return r;
      }
  AlignBits(c);
  return kSegmentDone;
}

int DecodeSegmentBody(PipelineContext* c, SegmentLayoutId layoutId) {
  const SegmentLayout& l = kLayouts[layoutId];
  const uint64_t w = c->width, h = c->height;
  // Whole MCUs cover the planes (the mosaic's cells only its first w x h bytes): blocks overwrite the
  // fill there, and a segment that stops early fills what it left.
  const bool whole = (w & ((1u << l.mcuWidthShift) - 1)) == 0 && (h & ((1u << l.mcuHeightShift) - 1)) == 0;
  SegmentPlan plan;
  if (!BeginSegment(c, layoutId, &plan, whole ? (l.goesOnPastEnd ? w * h : ~uint64_t{0}) : 0)) return kSegmentNoMemory;

  double zigzagFactors[2][64];
  for (int t = 0; t < 2; ++t)
    for (int k = 0; k < 64; ++k) zigzagFactors[t][k] = c->quantTables[t][ZigzagOrder[k]];
  const WindowTable dcTable = FrameWindowTable(kStdDcLuma), acTable = FrameWindowTable(kStdAcLuma);
  FrameMcuBlock<double> blocks[6];
  for (uint32_t b = 0; b < plan.blockCount; ++b) {
    const uint32_t k = plan.blockComponent[b];
    blocks[b] = {&dcTable, FrameDcEntries[0], &acTable, FrameAcPairs[0], zigzagFactors[c->components[k].quantIndex], k};
  }
  alignas(64) int32_t coef[6][64] = {};
  int32_t dc[6];
  uint8_t last[6];
  const auto dequantise = [](const double* q, int32_t v, int32_t k) { return Dequantise(v, q[k]); };

  BitWindow window;
  const uint8_t* floor = nullptr;
  bool fast = StartWindow(c, &window, &floor);
  const uint32_t n = plan.blockCount;
  for (uint32_t my = 0; my < c->mcuRows; ++my) {
    for (uint32_t mx = 0; mx < c->mcusAcross; ++mx) {
      uint32_t b = 0;
      for (;;) {
        const uint32_t done =
            fast ? FrameDecodeMcu(window, blocks, b, n, coef, dc, last, c->dcPredictor, dequantise) : b;
        StoreBlocks(plan, mx, my, b, done, coef, last, c);
        b = done;
        if (b == n) break;
        // The byte-at-a-time reader takes the block the window handed back.
        if (fast) WindowToPlain(window, floor, c);
        std::memset(coef[b], 0, sizeof coef[b]);
        const uint32_t k = plan.blockComponent[b];
        if (const int r = DecodeBlockPlain(c, l, k, plan.At(c, mx, my, b), plan.step[k], plan.rowStep[k]); r != 0) {
          if (whole) FillRest(c, plan, mx, my, b);
          return r;
        }
        fast = StartWindow(c, &window, &floor);
        if (++b == n) break;
      }
    }
  }
  if (fast) WindowToPlain(window, floor, c);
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
