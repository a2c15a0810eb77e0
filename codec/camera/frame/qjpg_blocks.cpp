#include "codec/camera/frame/qjpg_blocks.h"

#include <cmath>
#include <type_traits>

#include "codec/camera/frame/qjpg_entropy.h"
#include "codec/camera/frame/qjpg_fast_reader.h"
#include "codec/camera/frame/qjpg_format.h"
#include "codec/core/block_store.h"
#include "codec/core/inverse_dct.h"
#include "codec/core/jpeg_tables.h"

namespace norvex {

namespace {

// Where one component's blocks go, in units of the decode size W x H.
struct ComponentLayout {
  uint8_t blocksAcross, blocksDown;
  uint8_t quantSelector;  // 0 luminance, 1 chrominance
  bool chromaHuffman;     // Huffman tables 1 when the frame sets chromaTables
  // Plane start: quarterPlanes x W x H / 4 + rows x W + bytes.
  uint8_t quarterPlanes, rows, bytes;
  uint8_t step;
  uint8_t rowStepNum, rowStepDen;  // rowStep = W x num / den
};

struct ModeLayout {
  uint32_t mcuWidth, mcuHeight;
  uint32_t componentCount;
  bool thumbnail;  // append one DC byte per block to bufferB
  ComponentLayout components[4];
};

// clang-format off
constexpr ModeLayout kMosaicLayout = {16, 16, 4, false,
                                      {{1, 1, 0, false, 0, 0, 0, 2, 2, 1},    // Y1
                                       {1, 1, 1, false, 0, 0, 1, 2, 2, 1},    // Cb
                                       {1, 1, 1, false, 0, 1, 0, 2, 2, 1},    // Cr
                                       {1, 1, 0, false, 0, 1, 1, 2, 2, 1}}};  // Y2
constexpr ModeLayout k420Layout = {16, 16, 3, false,
                                   {{2, 2, 0, false, 0, 0, 0, 1, 1, 1},   // Y plane
                                    {1, 1, 1, true, 4, 0, 0, 1, 1, 2},    // Cb plane at W H
                                    {1, 1, 1, true, 5, 0, 0, 1, 1, 2}}};  // Cr plane at 5 W H / 4
constexpr ModeLayout k422Layout = {16, 8, 3, true,
                                   {{2, 1, 0, false, 0, 0, 0, 2, 2, 1},   // YUY2 luma bytes
                                    {1, 1, 1, true, 0, 0, 1, 4, 2, 1},    // Cb at byte 1
                                    {1, 1, 1, true, 0, 0, 3, 4, 2, 1}}};  // Cr at byte 3
constexpr ModeLayout kPlanar444Layout = {8, 8, 3, false,
                                         {{1, 1, 0, false, 0, 0, 0, 1, 1, 1},
                                          {1, 1, 1, true, 4, 0, 0, 1, 1, 1},
                                          {1, 1, 1, true, 8, 0, 0, 1, 1, 1}}};
constexpr ModeLayout kPacked444Layout = {8, 8, 3, false,
                                         {{1, 1, 0, false, 0, 0, 0, 3, 3, 1},
                                          {1, 1, 1, false, 0, 0, 1, 3, 3, 1},
                                          {1, 1, 1, false, 0, 0, 2, 3, 3, 1}}};
// clang-format on

int32_t WrapMul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// Truncation of a double to 32 bits; out of range gives the processor's "integer indefinite".
int32_t TruncToInt32(double x) { return (x > -2147483649.0 && x < 2147483648.0) ? static_cast<int32_t>(x) : INT32_MIN; }

uint8_t ClampByte(int64_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Thumbnail byte of a mode 6 block: clamp((DC x q0 + 1024) / 8), the division truncating.
uint8_t ThumbnailInt(int32_t dc, int32_t q0) {
  return ClampByte(static_cast<int32_t>(static_cast<uint32_t>(WrapMul(dc, q0)) + 1024u) / 8);
}
uint8_t ThumbnailFloat(int32_t dc, double q0) { return ClampByte(TruncToInt32(dc * q0 + 1024.0) / 8); }

// The skeleton shared by every member: the layout says where the blocks go, kFloat which tables and
// arithmetic dequantise them, kFast whether blocks go through the fast reader first (the plain
// reader alone is the reference).
template <bool kFloat, bool kFast>
int DecodeBlocks(QJPGDecoder* d, const ModeLayout& m) {
  const size_t W = d->decodeWidth, H = d->decodeHeight;
  d->mcusPerRow = static_cast<uint32_t>(W / m.mcuWidth);
  d->mcuRows = static_cast<uint32_t>(H / m.mcuHeight);
  const uint32_t set = QuantSetIndex(d->quantSet);
  size_t offset[4], rowOffset[4], mcuAdvance[4], mcuRowAdvance[4];
  size_t phase[4];  // the component's byte within its group of step bytes, which its MCU holds whole
  for (uint32_t j = 0; j < m.componentCount; ++j) {
    const ComponentLayout& l = m.components[j];
    QJPGBlockComponent& c = d->components[j];
    c.blocksAcross = l.blocksAcross;
    c.blocksDown = l.blocksDown;
    c.quantSelector = l.quantSelector;
    c.tableId = (l.chromaHuffman && d->chromaTables) ? 1 : 0;
    c.step = l.step;
    c.rowStep = W * l.rowStepNum / l.rowStepDen;
    c.position = d->bufferA;
    offset[j] = rowOffset[j] = l.quarterPlanes * W * H / 4 + l.rows * W + l.bytes;
    phase[j] = l.bytes % l.step;
    mcuAdvance[j] = 8 * c.blocksAcross * c.step;
    mcuRowAdvance[j] = 8 * c.blocksDown * c.rowStep;
    d->predictor[j] = 0;
  }
  // The set's two tables in zig-zag order: a coefficient's factor is found from its position.
  using Factor = std::conditional_t<kFloat, double, int32_t>;
  Factor zigzagQuant[2][64];
  for (int selector = 0; selector < 2; ++selector) {
    for (int k = 0; k < 64; ++k) {
      const int32_t i = ZigzagOrder[k];
      if constexpr (kFloat)
        zigzagQuant[selector][k] = QuantSetDouble[set][selector][i];
      else
        zigzagQuant[selector][k] = QuantSetBytes[set][selector][i];
    }
  }
  d->thumbnailSize = 0;
  for (int32_t& v : d->coefficients) v = 0;  // kept clear between blocks
  // The fast reader runs while no marker has been met and the plain reader is not past the end;
  // while it runs, the decoder's reader fields are brought up to date only when it stops.
  bool fast = kFast && !d->markerSeen && !ReaderPastEnd(d);
  BitWindow f{};
  if (fast) f = FromExactReader(d);
  const WindowTable dcWindow[2] = {FrameWindowTable(0), FrameWindowTable(1)};
  const WindowTable acWindow[2] = {FrameWindowTable(2), FrameWindowTable(3)};
  const InverseDctForm idct = InverseDctDsp.inverseDct8x8;
  const auto storeInGroup = BlockStoreDsp.storeInGroup;
  const auto fillInGroup = BlockStoreDsp.fillInGroup;
  d->plainBlocks = 0;

  for (uint32_t my = 0; my < d->mcuRows; ++my) {
    for (uint32_t mx = 0; mx < d->mcusPerRow; ++mx) {
      const bool lastMcu = my + 1 == d->mcuRows && mx + 1 == d->mcusPerRow;
      const auto failed = [lastMcu](int r) { return r != kQJPGOk && !(r == kQJPGOutOfData && lastMcu); };
      for (uint32_t j = 0; j < m.componentCount; ++j) {
        QJPGBlockComponent& c = d->components[j];
        c.position = d->bufferA + offset[j];
        const double* qd = QuantSetDouble[set][c.quantSelector];
        const uint8_t* qb = QuantSetBytes[set][c.quantSelector];
        for (uint32_t by = 0; by < c.blocksDown; ++by) {
          for (uint32_t bx = 0; bx < c.blocksAcross; ++bx) {
            uint8_t* dst = c.position + 8 * by * c.rowStep + 8 * bx * c.step;
            const Factor* q = zigzagQuant[c.quantSelector];
            const auto dequantise = [q](int32_t v, int32_t k) {
              if constexpr (kFloat)
                return TruncToInt32(v * q[k]);
              else
                return WrapMul(v, q[k]);
            };
            int r = -1;
            bool dequantised = false;  // the AC coefficients (not the DC) are
            if (fast) {
              r = FastDecodeBlock(f, d, dcWindow[c.tableId], acWindow[c.tableId], j, dequantise);
              dequantised = r >= 0;
              if (r < 0) {  // the plain reader decodes this block from its start
                for (int32_t& v : d->coefficients) v = 0;
                ToExactReader(f, d);
                fast = false;
              } else if (m.thumbnail) {
                const int32_t dc = d->coefficients[0];
                d->bufferB[d->thumbnailSize++] = kFloat ? ThumbnailFloat(dc, qd[0]) : ThumbnailInt(dc, qb[0]);
              }
            }
            if (r < 0) {
              if (kFast) ++d->plainBlocks;
              r = DecodeDC(d, FrameDcTable(c.tableId), c.tableId, j);
              const int32_t dc = d->coefficients[0];
              if (m.thumbnail)
                d->bufferB[d->thumbnailSize++] = kFloat ? ThumbnailFloat(dc, qd[0]) : ThumbnailInt(dc, qb[0]);
              if (failed(r)) return r;
              r = DecodeAC(d, FrameAcTable(c.tableId), c.tableId);
              // Back to the fast reader for the next block unless the data has ended.
              if (kFast && r != kQJPGOutOfData && !d->markerSeen && !ReaderPastEnd(d)) {
                fast = true;
                f = FromExactReader(d);
              }
            }
            const int32_t dc = d->coefficients[0];
            if (r == kQJPGDcOnly) {
              fillInGroup(kFloat ? DcOnlyValueFloat(dc, qd[0]) : DcOnlyValueInt(dc, qb[0]), dst, c.step, c.rowStep,
                          phase[j]);
              d->coefficients[0] = 0;
              continue;
            }
            if (failed(r)) return r;
            // Only positions up to the last coded one can be non-zero; zeros stay zero.
            const int32_t last = d->lastZigzag;
            for (int32_t k = dequantised ? last + 1 : 1; k <= last; ++k) {
              int32_t& v = d->coefficients[ZigzagOrder[k]];
              v = dequantise(v, k);
            }
            d->coefficients[0] = dequantise(dc, 0);
            int32_t samples[64];
            idct(d->coefficients, samples);
            for (int32_t k = 0; k <= last; ++k) d->coefficients[ZigzagOrder[k]] = 0;
            storeInGroup(samples, dst, c.step, c.rowStep, phase[j]);
          }
        }
        offset[j] += mcuAdvance[j];
      }
    }
    for (uint32_t j = 0; j < m.componentCount; ++j) offset[j] = rowOffset[j] += mcuRowAdvance[j];
  }
  if (fast) ToExactReader(f, d);
  // Drop the unread bits of the partly used byte: the end check starts at a byte boundary.
  d->bitCount &= ~7;
  d->bitBuffer &= static_cast<uint32_t>(BitMask[d->bitCount]);
  return kQJPGOk;
}

}  // namespace

uint8_t DcOnlyValueInt(int32_t dc, int32_t q0) {
  const int64_t x = WrapMul(dc, q0);
  return ClampByte(dc >= 0 ? 128 + ((x + 4) >> 3) : 128 - ((4 - x) >> 3));
}

uint8_t DcOnlyValueFloat(int32_t dc, double q0) {
  const double x = dc * q0;
  const double v = dc >= 0 ? 128.0 + std::floor((x + 4.0) / 8.0) : 128.0 - std::floor((4.0 - x) / 8.0);
  return static_cast<uint8_t>(v < 0.0 ? 0 : v > 255.0 ? 255 : static_cast<int>(v));
}

int DecodeMosaicFloat(QJPGDecoder* d) { return DecodeBlocks<true, true>(d, kMosaicLayout); }
int DecodeMosaicInt(QJPGDecoder* d) { return DecodeBlocks<false, true>(d, kMosaicLayout); }
int Decode420(QJPGDecoder* d) { return DecodeBlocks<true, true>(d, k420Layout); }
int Decode422Float(QJPGDecoder* d) { return DecodeBlocks<true, true>(d, k422Layout); }
int Decode422Int(QJPGDecoder* d) { return DecodeBlocks<false, true>(d, k422Layout); }
int Decode444Planar(QJPGDecoder* d) { return DecodeBlocks<true, true>(d, kPlanar444Layout); }
int Decode444Packed(QJPGDecoder* d) { return DecodeBlocks<true, true>(d, kPacked444Layout); }

QJPGBlockDecoder SelectBlockDecoder(uint32_t frameMode, bool highQuality) {
  switch (frameMode) {
    case kModeMosaic0:
    case kModeMosaic1:
    case kModeMosaic2:
    case kModeMosaic3:
      return highQuality ? DecodeMosaicFloat : DecodeMosaicInt;
    case kModePacked444:
      return Decode444Packed;
    case kMode420:
      return Decode420;
    case kMode422:
      return highQuality ? Decode422Float : Decode422Int;
    case kModePlanar444:
      return Decode444Planar;
    default:
      return nullptr;
  }
}

namespace {
int PlainMosaicFloat(QJPGDecoder* d) { return DecodeBlocks<true, false>(d, kMosaicLayout); }
int PlainMosaicInt(QJPGDecoder* d) { return DecodeBlocks<false, false>(d, kMosaicLayout); }
int Plain420(QJPGDecoder* d) { return DecodeBlocks<true, false>(d, k420Layout); }
int Plain422Float(QJPGDecoder* d) { return DecodeBlocks<true, false>(d, k422Layout); }
int Plain422Int(QJPGDecoder* d) { return DecodeBlocks<false, false>(d, k422Layout); }
int Plain444Planar(QJPGDecoder* d) { return DecodeBlocks<true, false>(d, kPlanar444Layout); }
int Plain444Packed(QJPGDecoder* d) { return DecodeBlocks<true, false>(d, kPacked444Layout); }
}  // namespace

QJPGBlockDecoder SelectPlainBlockDecoder(uint32_t frameMode, bool highQuality) {
  switch (frameMode) {
    case kModeMosaic0:
    case kModeMosaic1:
    case kModeMosaic2:
    case kModeMosaic3:
      return highQuality ? PlainMosaicFloat : PlainMosaicInt;
    case kModePacked444:
      return Plain444Packed;
    case kMode420:
      return Plain420;
    case kMode422:
      return highQuality ? Plain422Float : Plain422Int;
    case kModePlanar444:
      return Plain444Planar;
    default:
      return nullptr;
  }
}

}  // namespace norvex
