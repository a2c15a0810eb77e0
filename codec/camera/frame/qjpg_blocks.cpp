#include "codec/camera/frame/qjpg_blocks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// How the fast members put an MCU's blocks into bufferA: each block transformed straight into its plane
// (every component of step 1), or every block into bytes first and then the whole MCU at once.
enum class McuStore : uint8_t {
  kDirect,
  kAlternate,  // blocks 0, 1 in alternate bytes, blocks 2, 3 likewise from block 2's place
  kYuy2,       // two luma blocks, Cb, Cr
  kPacked3,    // three blocks in packed three-byte pixels
};

struct ModeLayout {
  uint32_t mcuWidth, mcuHeight;
  uint32_t componentCount;
  bool thumbnail;  // append one DC byte per block to bufferB
  McuStore store;
  ComponentLayout components[4];
};

// clang-format off
constexpr ModeLayout kMosaicLayout = {16, 16, 4, false, McuStore::kAlternate,
                                      {{1, 1, 0, false, 0, 0, 0, 2, 2, 1},    // Y1
                                       {1, 1, 1, false, 0, 0, 1, 2, 2, 1},    // Cb
                                       {1, 1, 1, false, 0, 1, 0, 2, 2, 1},    // Cr
                                       {1, 1, 0, false, 0, 1, 1, 2, 2, 1}}};  // Y2
constexpr ModeLayout k420Layout = {16, 16, 3, false, McuStore::kDirect,
                                   {{2, 2, 0, false, 0, 0, 0, 1, 1, 1},   // Y plane
                                    {1, 1, 1, true, 4, 0, 0, 1, 1, 2},    // Cb plane at W H
                                    {1, 1, 1, true, 5, 0, 0, 1, 1, 2}}};  // Cr plane at 5 W H / 4
constexpr ModeLayout k422Layout = {16, 8, 3, true, McuStore::kYuy2,
                                   {{2, 1, 0, false, 0, 0, 0, 2, 2, 1},   // YUY2 luma bytes
                                    {1, 1, 1, true, 0, 0, 1, 4, 2, 1},    // Cb at byte 1
                                    {1, 1, 1, true, 0, 0, 3, 4, 2, 1}}};  // Cr at byte 3
constexpr ModeLayout kPlanar444Layout = {8, 8, 3, false, McuStore::kDirect,
                                         {{1, 1, 0, false, 0, 0, 0, 1, 1, 1},
                                          {1, 1, 1, true, 4, 0, 0, 1, 1, 1},
                                          {1, 1, 1, true, 8, 0, 0, 1, 1, 1}}};
constexpr ModeLayout kPacked444Layout = {8, 8, 3, false, McuStore::kPacked3,
                                         {{1, 1, 0, false, 0, 0, 0, 3, 3, 1},
                                          {1, 1, 1, false, 0, 0, 1, 3, 3, 1},
                                          {1, 1, 1, false, 0, 0, 2, 3, 3, 1}}};
// clang-format on
constexpr int kMaxMcuBlocks = 6;
constexpr int kMaxGroupBlocks = 16;  // blocks of the MCUs the fast members decode in one call

int32_t WrapMul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// Truncation of a double to 32 bits; out of range gives the processor's "integer indefinite" (what
// the truncating conversion instruction itself gives).
int32_t TruncToInt32(double x) {
#if defined(__SSE2__)
  return _mm_cvttsd_si32(_mm_set_sd(x));
#else
  return (x > -2147483649.0 && x < 2147483648.0) ? static_cast<int32_t>(x) : INT32_MIN;
#endif
}

uint8_t ClampByte(int64_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Thumbnail byte of a mode 6 block: clamp((DC x q0 + 1024) / 8), the division truncating.
uint8_t ThumbnailInt(int32_t dc, int32_t q0) {
  return ClampByte(static_cast<int32_t>(static_cast<uint32_t>(WrapMul(dc, q0)) + 1024u) / 8);
}
uint8_t ThumbnailFloat(int32_t dc, double q0) { return ClampByte(TruncToInt32(dc * q0 + 1024.0) / 8); }

// DC-only block values for the DC coefficients -kDcOnlyHalf..kDcOnlyHalf-1 of every set and selector,
// integer [0] and double [1] products, built at load; the fast members look other coefficients up
// through the functions.
constexpr int32_t kDcOnlyHalf = 512;
uint8_t DcOnlyTables[2][kQuantSetCount][2][2 * kDcOnlyHalf];

// What every member shares: the component records filled from the layout, each component's place in
// bufferA as the MCUs advance, and the set's factors in zig-zag order (a coefficient's factor is found
// from its position); kFloat says which tables and arithmetic dequantise.
template <bool kFloat>
struct BlockWalk {
  using Factor = std::conditional_t<kFloat, double, int32_t>;
  QJPGDecoder* d;
  const ModeLayout& m;
  uint32_t set;
  size_t offset[4], rowOffset[4], mcuAdvance[4], mcuRowAdvance[4];
  size_t phase[4];  // the component's byte within its group of step bytes, which its MCU holds whole
  Factor zigzagQuant[2][64];

  BlockWalk(QJPGDecoder* decoder, const ModeLayout& layout) : d(decoder), m(layout) {
    const size_t W = d->decodeWidth, H = d->decodeHeight;
    d->mcusPerRow = static_cast<uint32_t>(W / m.mcuWidth);
    d->mcuRows = static_cast<uint32_t>(H / m.mcuHeight);
    set = QuantSetIndex(d->quantSet);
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
    d->plainBlocks = 0;
  }

  void NextRow() {
    for (uint32_t j = 0; j < m.componentCount; ++j) offset[j] = rowOffset[j] += mcuRowAdvance[j];
  }
  // Coefficient v at zig-zag position k of a component's block, with the factors q of its selector.
  static int32_t Dequantise(const Factor* q, int32_t v, int32_t k) {
    if constexpr (kFloat)
      return TruncToInt32(v * q[k]);
    else
      return WrapMul(v, q[k]);
  }
  int32_t Dequantise(const QJPGBlockComponent& c, int32_t v, int32_t k) const {
    return Dequantise(zigzagQuant[c.quantSelector], v, k);
  }
  uint8_t DcOnlyValue(const QJPGBlockComponent& c, int32_t dc) const {
    return kFloat ? DcOnlyValueFloat(dc, QuantSetDouble[set][c.quantSelector][0])
                  : DcOnlyValueInt(dc, QuantSetBytes[set][c.quantSelector][0]);
  }
  // The same through the tables built at load.
  uint8_t DcOnlyValueLookedUp(const QJPGBlockComponent& c, int32_t dc) const {
    const uint32_t i = static_cast<uint32_t>(dc) + uint32_t{kDcOnlyHalf};
    return i < 2 * kDcOnlyHalf ? DcOnlyTables[kFloat][set][c.quantSelector][i] : DcOnlyValue(c, dc);
  }
  void AppendThumbnail(const QJPGBlockComponent& c, int32_t dc) const {
    if (!m.thumbnail) return;
    d->bufferB[d->thumbnailSize++] = kFloat ? ThumbnailFloat(dc, QuantSetDouble[set][c.quantSelector][0])
                                            : ThumbnailInt(dc, QuantSetBytes[set][c.quantSelector][0]);
  }
  // Dequantises the plain reader's block in d->coefficients (coefficient 0 holds the DC).
  void DequantisePlain(const QJPGBlockComponent& c) const {
    // Only positions up to the last coded one can be non-zero; zeros stay zero.
    const int32_t last = d->lastZigzag;
    for (int32_t k = 1; k <= last; ++k) {
      int32_t& v = d->coefficients[ZigzagOrder[k]];
      v = Dequantise(c, v, k);
    }
    d->coefficients[0] = Dequantise(c, d->coefficients[0], 0);
  }
  void ClearPlain() const {
    for (int32_t k = 0; k <= d->lastZigzag; ++k) d->coefficients[ZigzagOrder[k]] = 0;
  }
};

// Zeroes a block (16-byte aligned) with 16-byte stores, four of them where only its 4 x 4 corner was
// coded: cheaper than a loop over the coded places or a string store.
inline void ClearBlock(int32_t* block, bool corner) {
  using Four = int32_t __attribute__((vector_size(16), may_alias));
  Four* v = reinterpret_cast<Four*>(block);
  v[0] = v[2] = v[4] = v[6] = Four{};
  if (corner) return;
  v[1] = v[3] = v[5] = v[7] = Four{};
  v[8] = v[9] = v[10] = v[11] = v[12] = v[13] = v[14] = v[15] = Four{};
}

// Drops the unread bits of the partly used byte: the end check starts at a byte boundary.
void ToByteBoundary(QJPGDecoder* d) {
  d->bitCount &= ~7;
  d->bitBuffer &= static_cast<uint32_t>(BitMask[d->bitCount]);
}

// The reference member: the byte-at-a-time reader, each block transformed and stored in turn.
template <bool kFloat>
int DecodeBlocksPlain(QJPGDecoder* d, const ModeLayout& m) {
  BlockWalk<kFloat> walk(d, m);
  const InverseDctForm idct = InverseDctDsp.inverseDct8x8;
  const auto storeInGroup = BlockStoreDsp.storeInGroup;
  const auto fillInGroup = BlockStoreDsp.fillInGroup;
  for (uint32_t my = 0; my < d->mcuRows; ++my) {
    for (uint32_t mx = 0; mx < d->mcusPerRow; ++mx) {
      const bool lastMcu = my + 1 == d->mcuRows && mx + 1 == d->mcusPerRow;
      const auto failed = [lastMcu](int r) { return r != kQJPGOk && !(r == kQJPGOutOfData && lastMcu); };
      for (uint32_t j = 0; j < m.componentCount; ++j) {
        QJPGBlockComponent& c = d->components[j];
        c.position = d->bufferA + walk.offset[j];
        for (uint32_t by = 0; by < c.blocksDown; ++by) {
          for (uint32_t bx = 0; bx < c.blocksAcross; ++bx) {
            uint8_t* dst = c.position + 8 * by * c.rowStep + 8 * bx * c.step;
            int r = DecodeDC(d, FrameDcTable(c.tableId), c.tableId, j);
            walk.AppendThumbnail(c, d->coefficients[0]);
            if (failed(r)) return r;
            r = DecodeAC(d, FrameAcTable(c.tableId), c.tableId);
            if (r == kQJPGDcOnly) {
              fillInGroup(walk.DcOnlyValue(c, d->coefficients[0]), dst, c.step, c.rowStep, walk.phase[j]);
              d->coefficients[0] = 0;
              continue;
            }
            if (failed(r)) return r;
            walk.DequantisePlain(c);
            int32_t samples[64];
            idct(d->coefficients, samples);
            walk.ClearPlain();
            storeInGroup(samples, dst, c.step, c.rowStep, walk.phase[j]);
          }
        }
        walk.offset[j] += walk.mcuAdvance[j];
      }
    }
    walk.NextRow();
  }
  ToByteBoundary(d);
  return kQJPGOk;
}

// A block of a group of MCUs: its component, its place and where its bytes go.
struct Slot {
  const QJPGBlockComponent* c;
  uint32_t component;
  size_t place;  // from the component's place in bufferA at the group's first MCU
  uint8_t* dst;
  uint8_t* out;  // where the transform stores: dst, or the block's bytes
  size_t stride;
};

// Coefficients waiting for the transform and where its bytes go.
struct PendingBlock {
  int32_t* coef;  // null when no block waits
  uint8_t* out;
  size_t stride;
};

// The blocks of the fast member transformed two at a time through the pair forms, a kind at a time:
// [0] the others, [1] blocks coded only within the corner. A block left without a partner of its kind
// waits for the next group's first one; the pair form on the block twice gives the same bytes as the
// single form.
class PairTransforms {
 public:
  explicit PairTransforms(const InverseDctKernels& idct)
      : form_{idct.inverseDctStore8x8Pair, idct.inverseDctStore8x8PairCorner} {}

  // Listing the blocks takes no branch on the kind, and each kind's blocks then go through its form in
  // a row, in the order decoded.
  void Add(int kind, int32_t* coef, uint8_t* out, size_t stride) {
    pending_[kind][count_[kind]++] = {coef, out, stride};
  }

  // The pending blocks, the first of each kind with a block of its kind still waiting; keepOdd leaves
  // blocks without a partner waiting.
  void Transform(bool keepOdd) {
    TransformKind(0);
    TransformKind(1);
    if (!keepOdd) TransformAllWaiting();
  }

  void TransformAllWaiting() {
    if (waiting_[0].coef != nullptr) TransformWaiting(0);
    if (waiting_[1].coef != nullptr) TransformWaiting(1);
  }

  // A block waiting in the coefficients from begin to end (which the next group takes).
  void TransformWaitingWithin(const int32_t* begin, const int32_t* end) {
    for (int kind = 0; kind < 2; ++kind)
      if (waiting_[kind].coef >= begin && waiting_[kind].coef < end) TransformWaiting(kind);
  }

 private:
  // The waiting block of a kind with the other kind's, or alone.
  void TransformWaiting(int kind) {
    PendingBlock& w = waiting_[kind];
    PendingBlock& o = waiting_[kind ^ 1];
    if (o.coef != nullptr) {
      form_[0](w.coef, w.out, w.stride, o.coef, o.out, o.stride);
      ClearBlock(o.coef, kind ^ 1);
      o.coef = nullptr;
    } else {
      form_[kind](w.coef, w.out, w.stride, w.coef, w.out, w.stride);
    }
    ClearBlock(w.coef, kind);
    w.coef = nullptr;
  }

  void TransformKind(int kind) {
    const InverseDctPairStoreForm form = form_[kind];
    const PendingBlock* const list = pending_[kind];
    const int count = count_[kind];
    count_[kind] = 0;
    int p = 0;
    PendingBlock& w = waiting_[kind];
    if (w.coef != nullptr && count > 0) {
      form(w.coef, w.out, w.stride, list[0].coef, list[0].out, list[0].stride);
      ClearBlock(w.coef, kind);
      ClearBlock(list[0].coef, kind);
      w.coef = nullptr;
      p = 1;
    }
    for (; p + 1 < count; p += 2) {
      const PendingBlock& a = list[p];
      const PendingBlock& b = list[p + 1];
      form(a.coef, a.out, a.stride, b.coef, b.out, b.stride);
      ClearBlock(a.coef, kind);
      ClearBlock(b.coef, kind);
    }
    if (p < count) w = list[p];
  }

  InverseDctPairStoreForm form_[2];
  PendingBlock waiting_[2] = {};
  PendingBlock pending_[2][kMaxGroupBlocks];
  int count_[2] = {0, 0};
};

// The fast member: blocks through the fast reader while it can decode them (the plain reader takes
// over a block it hands back, and gives it back once the data goes on), a few MCUs of a row at a time;
// their blocks transformed two at a time once they are decoded, then stored MCU by MCU as the layout
// says. A failing block returns with the blocks before it stored, as the reference leaves them.
template <bool kFloat>
class FastBlockDecode {
 public:
  FastBlockDecode(QJPGDecoder* d, const ModeLayout& m)
      : d_(d),
        m_(m),
        walk_(d, m),
        dcWindow_{FrameWindowTable(0), FrameWindowTable(1)},
        acWindow_{FrameWindowTable(2), FrameWindowTable(3)},
        idct_(InverseDctDsp),
        stores_(BlockStoreDsp),
        direct_(m.store == McuStore::kDirect),
        pairs_(idct_) {
    // The fast reader runs while no marker has been met and the plain reader is not past the end;
    // while it runs, the decoder's reader fields are brought up to date only when it stops.
    fast_ = !d->markerSeen && !ReaderPastEnd(d);
    if (fast_) f_ = FromExactReader(d);
    SetUpSlots();
  }

  int Run() {
    int half = 0;
    for (uint32_t my = 0; my < d_->mcuRows; ++my) {
      for (uint32_t mx = 0; mx < d_->mcusPerRow;) {
        const uint32_t mcus = std::min(static_cast<uint32_t>(group_), d_->mcusPerRow - mx);
        coefficients_ = coefficientHalves_[half];
        half ^= 1;
        // A block waiting since before a group without transformed blocks of its kind is in the half
        // this group takes.
        pairs_.TransformWaitingWithin(coefficients_[0], coefficients_[kMaxGroupBlocks]);
        if (const int r = DecodeGroup(my, mx, mcus)) return r;
        mx += mcus;
      }
      walk_.NextRow();
    }
    pairs_.TransformAllWaiting();
    if (fast_) ToExactReader(f_, d_);
    ToByteBoundary(d_);
    return kQJPGOk;
  }

 private:
  using Factor = typename BlockWalk<kFloat>::Factor;

  // One MCU's slots and reader blocks, then MCU g of a group takes slots g n .. g n + n - 1.
  void SetUpSlots() {
    int n = 0;
    for (uint32_t j = 0; j < m_.componentCount; ++j) {
      const QJPGBlockComponent& c = d_->components[j];
      for (uint32_t by = 0; by < c.blocksDown; ++by) {
        for (uint32_t bx = 0; bx < c.blocksAcross; ++bx, ++n) {
          slot_[n] = {&c, j, 8 * by * c.rowStep + 8 * bx * c.step, nullptr, nullptr, direct_ ? c.rowStep : 8};
          blocks_[n] = {&dcWindow_[c.tableId],   FrameDcEntries[c.tableId],          &acWindow_[c.tableId],
                        FrameAcPairs[c.tableId], walk_.zigzagQuant[c.quantSelector], j};
        }
      }
    }
    n_ = n;
    group_ = kMaxGroupBlocks / n;
    for (int g = 1; g < group_; ++g) {
      for (int i = 0; i < n; ++i) {
        Slot& t = slot_[g * n + i];
        t = slot_[i];
        t.place += g * walk_.mcuAdvance[t.component];
        blocks_[g * n + i] = blocks_[i];
      }
    }
    if (!direct_)
      for (int i = 0; i < kMaxGroupBlocks; ++i) slot_[i].out = bytes_[i];
  }

  // The MCUs mx .. mx + mcus - 1 of row my; a failing block's code, else 0.
  int DecodeGroup(uint32_t my, uint32_t mx, uint32_t mcus) {
    const int count = static_cast<int>(mcus) * n_;
    uint8_t* corner[4];  // each component's place at the group's first MCU
    for (uint32_t j = 0; j < m_.componentCount; ++j) {
      corner[j] = d_->bufferA + walk_.offset[j];
      walk_.offset[j] += mcus * walk_.mcuAdvance[j];
      d_->components[j].position = d_->bufferA + walk_.offset[j] - walk_.mcuAdvance[j];
    }
    int fastUpTo = 0;  // blocks below it were decoded by the window
    for (int i = 0; i < count; ++i) {
      Slot& s = slot_[i];
      uint8_t* const dst = corner[s.component] + s.place;
      s.dst = dst;
      if (direct_) s.out = dst;
      if (fast_ && i >= fastUpTo) fastUpTo = DecodeFast(i, count);
      if (i < fastUpTo) {
        TakeFastBlock(i);
        continue;
      }
      ++d_->plainBlocks;
      const bool lastMcu = my + 1 == d_->mcuRows && mx + static_cast<uint32_t>(i / n_) + 1 == d_->mcusPerRow;
      if (const int r = DecodePlainBlock(i, lastMcu)) {
        Flush(i);
        return r;
      }
    }
    pairs_.Transform(direct_);
    if (!direct_) StoreMcus(count);
    return 0;
  }

  // Blocks from..count-1 through the window as far as it decodes them; the first block it hands back
  // goes to the plain reader. Returns one past the last block it decoded.
  int DecodeFast(int from, int count) {
    const auto dequantise = [](const Factor* q, int32_t v, int32_t k) {
      return BlockWalk<kFloat>::Dequantise(q, v, k);
    };
    const int upTo =
        static_cast<int>(FrameDecodeMcu(f_, blocks_, static_cast<uint32_t>(from), static_cast<uint32_t>(count),
                                        coefficients_, dcs_, last_, d_->predictor, dequantise));
    if (upTo < count) {  // the plain reader decodes that block from its start
      std::memset(coefficients_[upTo], 0, sizeof coefficients_[upTo]);
      ToExactReader(f_, d_);
      fast_ = false;
    }
    return upTo;
  }

  // A block the window decoded: its thumbnail byte, and its bytes filled or its transform listed.
  void TakeFastBlock(int i) {
    const Slot& s = slot_[i];
    const int32_t dc = dcs_[i];
    walk_.AppendThumbnail(*s.c, dc);
    if (last_[i] == 0) {
      coefficients_[i][0] = 0;
      Fill(i, walk_.DcOnlyValueLookedUp(*s.c, dc));
    } else {
      const int kind = last_[i] <= kCornerLast;
      pairs_.Add(kind, coefficients_[i], s.out, s.stride);
    }
  }

  // A block through the plain reader, transformed and stored at once; a failing code, else 0.
  int DecodePlainBlock(int i, bool lastMcu) {
    const Slot& s = slot_[i];
    const QJPGBlockComponent& c = *s.c;
    const auto failed = [lastMcu](int r) { return r != kQJPGOk && !(r == kQJPGOutOfData && lastMcu); };
    int r = DecodeDC(d_, FrameDcTable(c.tableId), c.tableId, s.component);
    walk_.AppendThumbnail(c, d_->coefficients[0]);
    if (failed(r)) return r;
    r = DecodeAC(d_, FrameAcTable(c.tableId), c.tableId);
    // Back to the fast reader for the next block unless the data has ended.
    if (r != kQJPGOutOfData && !d_->markerSeen && !ReaderPastEnd(d_)) {
      fast_ = true;
      f_ = FromExactReader(d_);
    }
    if (r == kQJPGDcOnly) {
      Fill(i, walk_.DcOnlyValue(c, d_->coefficients[0]));
      d_->coefficients[0] = 0;
      return 0;
    }
    if (failed(r)) return r;
    walk_.DequantisePlain(c);
    idct_.inverseDctStore8x8(d_->coefficients, s.out, s.stride);
    walk_.ClearPlain();
    return 0;
  }

  // Block i all one value.
  void Fill(int i, uint8_t value) {
    const Slot& s = slot_[i];
    const QJPGBlockComponent& c = *s.c;
    if (!direct_) {
      std::memset(bytes_[i], value, 64);
    } else if (c.step == 1) {  // eight rows of eight bytes in place of a call
      const uint64_t v = 0x0101010101010101ull * value;
      const size_t rowStep = c.rowStep;
      for (size_t r = 0; r < 8; ++r) std::memcpy(s.dst + r * rowStep, &v, 8);
    } else {
      stores_.fillInGroup(value, s.dst, c.step, c.rowStep, walk_.phase[s.component]);
    }
  }

  // The group's blocks from their bytes into bufferA, MCU by MCU.
  void StoreMcus(int count) {
    for (int g = 0; g < count; g += n_) {
      const uint8_t(*b)[64] = bytes_ + g;
      const Slot* const t = slot_ + g;
      switch (m_.store) {
        case McuStore::kDirect:
          break;
        case McuStore::kAlternate:
          stores_.storeAlternate(b[0], b[1], t[0].dst, t[0].c->rowStep);
          stores_.storeAlternate(b[2], b[3], t[2].dst, t[2].c->rowStep);
          break;
        case McuStore::kYuy2:
          stores_.storeYuy2(b[0], b[1], b[2], b[3], t[0].dst, t[0].c->rowStep);
          break;
        case McuStore::kPacked3:
          stores_.storePacked3(b[0], b[1], b[2], t[0].dst, t[0].c->rowStep);
          break;
      }
    }
  }

  // Before a failing return: slots 0..n-1 (and a block waiting) into bufferA one by one (the whole
  // MCUs among them too: their blocks cover their bytes once each).
  void Flush(int n) {
    pairs_.Transform(false);
    if (direct_) return;
    for (int i = 0; i < n; ++i) StoreBytesC(bytes_[i], slot_[i].dst, slot_[i].c->step, slot_[i].c->rowStep);
  }

  QJPGDecoder* const d_;
  const ModeLayout& m_;
  BlockWalk<kFloat> walk_;
  bool fast_;
  BitWindow f_{};
  const WindowTable dcWindow_[2];
  const WindowTable acWindow_[2];
  const InverseDctKernels idct_;
  const BlockStoreKernels stores_;
  const bool direct_;
  int n_ = 0;      // blocks an MCU
  int group_ = 0;  // MCUs a group
  Slot slot_[kMaxGroupBlocks];
  FrameMcuBlock<Factor> blocks_[kMaxGroupBlocks];
  alignas(16) uint8_t bytes_[kMaxGroupBlocks][64];
  // Coefficients, kept clear between blocks. The groups take the two halves in turn: where the blocks
  // go straight into the planes, a block left without a partner waits for the next group's first one.
  alignas(32) int32_t coefficientHalves_[2][kMaxGroupBlocks][64] = {};
  int32_t (*coefficients_)[64] = coefficientHalves_[0];
  uint8_t last_[kMaxGroupBlocks];
  int32_t dcs_[kMaxGroupBlocks];
  PairTransforms pairs_;
};

template <bool kFloat>
int DecodeBlocksFast(QJPGDecoder* d, const ModeLayout& m) {
  return FastBlockDecode<kFloat>(d, m).Run();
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

void BuildDcOnlyTables() {
  for (uint32_t set = 0; set < kQuantSetCount; ++set) {
    for (int selector = 0; selector < 2; ++selector) {
      for (int32_t i = 0; i < 2 * kDcOnlyHalf; ++i) {
        DcOnlyTables[0][set][selector][i] = DcOnlyValueInt(i - kDcOnlyHalf, QuantSetBytes[set][selector][0]);
        DcOnlyTables[1][set][selector][i] = DcOnlyValueFloat(i - kDcOnlyHalf, QuantSetDouble[set][selector][0]);
      }
    }
  }
}

int DecodeMosaicFloat(QJPGDecoder* d) { return DecodeBlocksFast<true>(d, kMosaicLayout); }
int DecodeMosaicInt(QJPGDecoder* d) { return DecodeBlocksFast<false>(d, kMosaicLayout); }
int Decode420(QJPGDecoder* d) { return DecodeBlocksFast<true>(d, k420Layout); }
int Decode422Float(QJPGDecoder* d) { return DecodeBlocksFast<true>(d, k422Layout); }
int Decode422Int(QJPGDecoder* d) { return DecodeBlocksFast<false>(d, k422Layout); }
int Decode444Planar(QJPGDecoder* d) { return DecodeBlocksFast<true>(d, kPlanar444Layout); }
int Decode444Packed(QJPGDecoder* d) { return DecodeBlocksFast<true>(d, kPacked444Layout); }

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
int PlainMosaicFloat(QJPGDecoder* d) { return DecodeBlocksPlain<true>(d, kMosaicLayout); }
int PlainMosaicInt(QJPGDecoder* d) { return DecodeBlocksPlain<false>(d, kMosaicLayout); }
int Plain420(QJPGDecoder* d) { return DecodeBlocksPlain<true>(d, k420Layout); }
int Plain422Float(QJPGDecoder* d) { return DecodeBlocksPlain<true>(d, k422Layout); }
int Plain422Int(QJPGDecoder* d) { return DecodeBlocksPlain<false>(d, k422Layout); }
int Plain444Planar(QJPGDecoder* d) { return DecodeBlocksPlain<true>(d, kPlanar444Layout); }
int Plain444Packed(QJPGDecoder* d) { return DecodeBlocksPlain<true>(d, kPacked444Layout); }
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
