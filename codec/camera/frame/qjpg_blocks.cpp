#include "codec/camera/frame/qjpg_blocks.h"

#include <cmath>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "codec/camera/frame/qjpg_entropy.h"
#include "codec/camera/frame/qjpg_fast_reader.h"
#include "codec/camera/frame/qjpg_format.h"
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
  FastReader f{};
  if (fast) f = FromExactReader(d);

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
              r = FastDecodeBlock(f, d, c.tableId, j, dequantise);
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
              FillBlockInGroup(kFloat ? DcOnlyValueFloat(dc, qd[0]) : DcOnlyValueInt(dc, qb[0]), dst, c.step, c.rowStep,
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
            InverseDct8x8(d->coefficients, samples);
            for (int32_t k = 0; k <= last; ++k) d->coefficients[ZigzagOrder[k]] = 0;
            StoreBlockInGroup(samples, dst, c.step, c.rowStep, phase[j]);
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

namespace {
template <size_t kStep>
void StoreBlockStep(const int32_t samples[64], uint8_t* destination, size_t step, size_t rowStep) {
  const size_t s = kStep ? kStep : step;
  for (int r = 0; r < 8; ++r, destination += rowStep) {
    for (int c = 0; c < 8; ++c) {
      const int32_t v = samples[8 * r + c];
      destination[c * s] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
  }
}

#if defined(__SSE2__)
// Two rows at a time saturated to bytes (signed 32 to 16 bits, then to unsigned 8: the same as clamping
// to 0..255); step 1 stores each row whole, the other steps byte by byte from a register.
template <size_t kStep>
void StoreBlockSse2(const int32_t samples[64], uint8_t* destination, size_t step, size_t rowStep) {
  const size_t s = kStep ? kStep : step;
  const auto* in = reinterpret_cast<const __m128i*>(samples);
  for (int r = 0; r < 8; r += 2, in += 4) {
    const __m128i rows = _mm_packus_epi16(_mm_packs_epi32(_mm_loadu_si128(in), _mm_loadu_si128(in + 1)),
                                          _mm_packs_epi32(_mm_loadu_si128(in + 2), _mm_loadu_si128(in + 3)));
    uint8_t* row0 = destination + static_cast<size_t>(r) * rowStep;
    uint8_t* row1 = row0 + rowStep;
    if (s == 1) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(row0), rows);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(row1), _mm_unpackhi_epi64(rows, rows));
      continue;
    }
    uint64_t b0 = static_cast<uint64_t>(_mm_cvtsi128_si64(rows));
    uint64_t b1 = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(rows, rows)));
    for (size_t c = 0; c < 8; ++c, b0 >>= 8, b1 >>= 8) {
      row0[c * s] = static_cast<uint8_t>(b0);
      row1[c * s] = static_cast<uint8_t>(b1);
    }
  }
}

// One row of eight bytes (the low half of v) into every step-th byte of a window of 8 x step bytes
// that starts phase bytes before the first sample; the window's other bytes keep their values.
template <size_t kStep>
void StoreRowInWindow(__m128i v, uint8_t* window, __m128i shift, __m128i mask) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i spread = _mm_unpacklo_epi8(v, zero);  // one sample a 16-bit lane
  if constexpr (kStep == 2) {
    const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(window),
                     _mm_or_si128(_mm_sll_epi16(spread, shift), _mm_andnot_si128(mask, old)));
  } else {
    auto* w = reinterpret_cast<__m128i*>(window);
    const __m128i old0 = _mm_loadu_si128(w), old1 = _mm_loadu_si128(w + 1);
    const __m128i lo = _mm_sll_epi32(_mm_unpacklo_epi16(spread, zero), shift);
    const __m128i hi = _mm_sll_epi32(_mm_unpackhi_epi16(spread, zero), shift);
    _mm_storeu_si128(w, _mm_or_si128(lo, _mm_andnot_si128(mask, old0)));
    _mm_storeu_si128(w + 1, _mm_or_si128(hi, _mm_andnot_si128(mask, old1)));
  }
}

template <size_t kStep>
void StoreBlockWindowSse2(const int32_t samples[64], uint8_t* destination, size_t rowStep, size_t phase) {
  const __m128i shift = _mm_cvtsi32_si128(static_cast<int>(8 * phase));
  const __m128i mask =
      kStep == 2 ? _mm_sll_epi16(_mm_set1_epi16(0xFF), shift) : _mm_sll_epi32(_mm_set1_epi32(0xFF), shift);
  uint8_t* window = destination - phase;
  const auto* in = reinterpret_cast<const __m128i*>(samples);
  for (int r = 0; r < 8; r += 2, in += 4, window += 2 * rowStep) {
    const __m128i rows = _mm_packus_epi16(_mm_packs_epi32(_mm_loadu_si128(in), _mm_loadu_si128(in + 1)),
                                          _mm_packs_epi32(_mm_loadu_si128(in + 2), _mm_loadu_si128(in + 3)));
    StoreRowInWindow<kStep>(rows, window, shift, mask);
    StoreRowInWindow<kStep>(_mm_unpackhi_epi64(rows, rows), window + rowStep, shift, mask);
  }
}

template <size_t kStep>
void FillBlockWindowSse2(uint8_t value, uint8_t* destination, size_t rowStep, size_t phase) {
  const __m128i shift = _mm_cvtsi32_si128(static_cast<int>(8 * phase));
  const __m128i mask =
      kStep == 2 ? _mm_sll_epi16(_mm_set1_epi16(0xFF), shift) : _mm_sll_epi32(_mm_set1_epi32(0xFF), shift);
  const __m128i v = _mm_set1_epi8(static_cast<char>(value));
  uint8_t* window = destination - phase;
  for (int r = 0; r < 8; ++r, window += rowStep) StoreRowInWindow<kStep>(v, window, shift, mask);
}
#endif

template <size_t kStep>
void StoreBlockFast(const int32_t samples[64], uint8_t* destination, size_t step, size_t rowStep) {
#if defined(__SSE2__)
  StoreBlockSse2<kStep>(samples, destination, step, rowStep);
#else
  StoreBlockStep<kStep>(samples, destination, step, rowStep);
#endif
}
template <size_t kStep>
void FillBlockStep(uint8_t value, uint8_t* destination, size_t rowStep) {
  for (int r = 0; r < 8; ++r, destination += rowStep) {
    for (size_t c = 0; c < 8; ++c) destination[c * kStep] = value;
  }
}
}  // namespace

void StoreBlockPlain(const int32_t samples[64], uint8_t* destination, size_t step, size_t rowStep) {
  StoreBlockStep<0>(samples, destination, step, rowStep);
}

void StoreBlock(const int32_t samples[64], uint8_t* destination, size_t step, size_t rowStep) {
  // The layouts' steps get their own loops.
  switch (step) {
    case 1:
      return StoreBlockFast<1>(samples, destination, step, rowStep);
    case 2:
      return StoreBlockFast<2>(samples, destination, step, rowStep);
    case 3:
      return StoreBlockFast<3>(samples, destination, step, rowStep);
    case 4:
      return StoreBlockFast<4>(samples, destination, step, rowStep);
    default:
      return StoreBlockFast<0>(samples, destination, step, rowStep);
  }
}

void FillBlock(uint8_t value, uint8_t* destination, size_t step, size_t rowStep) {
  for (int r = 0; r < 8; ++r, destination += rowStep) {
    for (int c = 0; c < 8; ++c) destination[c * step] = value;
  }
}

void StoreBlockInGroup(const int32_t samples[64], uint8_t* destination, size_t step, size_t rowStep, size_t phase) {
#if defined(__SSE2__)
  if (step == 2 && phase < 2) return StoreBlockWindowSse2<2>(samples, destination, rowStep, phase);
  if (step == 4 && phase < 4) return StoreBlockWindowSse2<4>(samples, destination, rowStep, phase);
#endif
  (void)phase;
  StoreBlock(samples, destination, step, rowStep);
}

void FillBlockInGroup(uint8_t value, uint8_t* destination, size_t step, size_t rowStep, size_t phase) {
#if defined(__SSE2__)
  if (step == 2 && phase < 2) return FillBlockWindowSse2<2>(value, destination, rowStep, phase);
  if (step == 4 && phase < 4) return FillBlockWindowSse2<4>(value, destination, rowStep, phase);
#endif
  (void)phase;
  switch (step) {  // constant steps let the compiler write whole rows
    case 1:
      return FillBlockStep<1>(value, destination, rowStep);
    case 3:
      return FillBlockStep<3>(value, destination, rowStep);
    default:
      return FillBlock(value, destination, step, rowStep);
  }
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
