#include "codec/h263/h263_decoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "codec/h263/h263_decoder_color.h"
#include "codec/h263/h263_dsp.h"
#include "codec/h263/h263_reconstruct.h"
#include "codec/h263/h263_tables.h"

namespace norvex::h263 {

namespace {

constexpr int kVectorRowEntries = 88;

struct Vector {
  int32_t x, y;
};

// MSB-first reader over data[0..size); bits past the end read as zeros.
struct BitReader {
  const uint8_t* data;
  size_t size;
  size_t pos;   // in bits
  size_t fast;  // bytes below which eight can be loaded at once

  static BitReader Over(const uint8_t* data, size_t size) { return {data, size, 0, size >= 8 ? size - 7 : 0}; }
  uint32_t Peek32() const {
    const size_t byte = pos >> 3;
    uint64_t v = 0;
    if (byte < fast) {
      std::memcpy(&v, data + byte, 8);
      v = __builtin_bswap64(v);
    } else {
      for (size_t i = 0; i < 8; ++i) v = (v << 8) | (byte + i < size ? data[byte + i] : 0);
    }
    return static_cast<uint32_t>((v << (pos & 7)) >> 32);
  }
  uint32_t Peek(int n) const { return Peek32() >> (32 - n); }
  void Skip(int n) { pos += static_cast<size_t>(n); }
  uint32_t Get(int n) {
    const uint32_t v = Peek(n);
    pos += static_cast<size_t>(n);
    return v;
  }
  size_t Bits() const { return size * 8; }
  bool PastEnd() const { return pos > Bits(); }
  size_t Aligned() const { return (pos + 7) & ~size_t{7}; }
};

enum LoopResult { kRowsDone, kStartCode, kOutOfData, kRefused };

}  // namespace

struct H263DecoderState {
  int32_t tr, prevTr, trb, ptype;
  uint32_t inter, pb, umv, format;
  int32_t cpm, quant, dbquant, gob, gfid;
  int32_t coef[64];
  int32_t mask;
  int32_t width, height, mbColumns, mbRows;
  uint8_t* frames[2];
  int32_t refIndex;       // frames[refIndex] is the reference, the other one is decoded into
  int32_t decoded;        // a picture has been decoded since the frames were made
  Vector* vectorRows[2];  // current and previous macroblock row
  int32_t firstRow;
  int32_t refused;  // status of a refusal met inside the picture
  BitReader rd;
};

namespace {

uint8_t* PlaneY(uint8_t* f) { return f; }
uint8_t* PlaneU(uint8_t* f, int32_t W, int32_t H) { return f + W * H; }
uint8_t* PlaneV(uint8_t* f, int32_t W, int32_t H) { return f + W * H * 5 / 4; }

void FreeFrames(H263DecoderState& s) {
  for (uint8_t*& f : s.frames) {
    std::free(f);
    f = nullptr;
  }
  s.format = 0;
}

bool SetUpFormat(H263DecoderState& s, uint32_t format) {
  FreeFrames(s);
  const int32_t W = kSourceFormats[format].width, H = kSourceFormats[format].height;
  // New frames start at zero, so a P picture before any I predicts as the encoder's first reference.
  for (uint8_t*& f : s.frames) {
    f = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(W) * H * 3 / 2, 1));
    if (f == nullptr) {
      FreeFrames(s);
      return false;
    }
  }
  s.width = W;
  s.height = H;
  s.mbColumns = W / 16;
  s.mbRows = H / 16;
  s.refIndex = 0;
  s.decoded = 0;
  s.format = format;
  return true;
}

// Copies macroblocks [first, last) of the reference into the picture being decoded.
void KeepReference(H263DecoderState& s, int32_t first, int32_t last) {
  const int32_t W = s.width, H = s.height, cw = W / 2;
  uint8_t* cur = s.frames[s.refIndex ^ 1];
  const uint8_t* ref = s.frames[s.refIndex];
  for (int32_t i = first; i < last; ++i) {
    const int32_t row = i / s.mbColumns, col = i % s.mbColumns;
    const size_t l = static_cast<size_t>(16 * row) * W + 16 * col;
    for (int r = 0; r < 16; ++r) std::memcpy(cur + l + r * W, ref + l + r * W, 16);
    const size_t c = static_cast<size_t>(8 * row) * cw + 8 * col;
    for (int p = 0; p < 2; ++p) {
      const size_t base = p == 0 ? static_cast<size_t>(W) * H : static_cast<size_t>(W) * H * 5 / 4;
      for (int r = 0; r < 8; ++r) std::memcpy(cur + base + c + r * cw, ref + base + c + r * cw, 8);
    }
  }
}

// Predicts an n x n block at (x, y) + the half-sample vector parts from plane ref (w x h) into dst.
// Coordinates are clamped to the plane (edge replication); blocks wholly inside take the direct path.
void PredictBlock(const uint8_t* ref, int32_t w, int32_t h, int32_t x, int32_t y, int32_t hx, int32_t hy, int n,
                  uint8_t* dst, int32_t dstStride) {
  uint8_t patch[17 * 17];
  const uint8_t* src;
  int32_t stride;
  if (x >= 0 && y >= 0 && x + n + hx <= w && y + n + hy <= h) {
    src = ref + static_cast<size_t>(y) * w + x;
    stride = w;
  } else {
    for (int r = 0; r <= n; ++r) {
      const int32_t yy = std::clamp(y + r, 0, h - 1);
      for (int c = 0; c <= n; ++c) patch[r * 17 + c] = ref[static_cast<size_t>(yy) * w + std::clamp(x + c, 0, w - 1)];
    }
    src = patch;
    stride = 17;
  }
  H263Dsp.predictBlock(src, stride, hx, hy, n, dst, dstStride);
}

void MotionCompensate(H263DecoderState& s, int32_t row, int32_t col, Vector v) {
  const int32_t W = s.width, H = s.height, cw = W / 2, ch = H / 2;
  uint8_t* cur = s.frames[s.refIndex ^ 1];
  const uint8_t* ref = s.frames[s.refIndex];
  const int32_t ix = v.x >> 1, iy = v.y >> 1, hx = v.x & 1, hy = v.y & 1;
  PredictBlock(ref, W, H, 16 * col + ix, 16 * row + iy, hx, hy, 16, cur + static_cast<size_t>(16 * row) * W + 16 * col,
               W);
  const int32_t cix = ix >> 1, ciy = iy >> 1, chx = hx | (ix & 1), chy = hy | (iy & 1);
  const size_t c = static_cast<size_t>(8 * row) * cw + 8 * col;
  for (int p = 0; p < 2; ++p) {
    const size_t base = p == 0 ? static_cast<size_t>(W) * H : static_cast<size_t>(W) * H * 5 / 4;
    PredictBlock(ref + base, cw, ch, 8 * col + cix, 8 * row + ciy, chx, chy, 8, cur + base + c, cw);
  }
}

// Why the bits at the reader are no code of the table: incomplete when the data ends inside them and
// some continuation would still be a code, else corrupt.
template <int Bits>
int32_t NoCodeStatus(const BitReader& rd, const DecodeTable<Bits>& table) {
  if (rd.pos + Bits <= rd.Bits()) return kH263DecCorrupt;
  if (rd.pos >= rd.Bits()) return kH263DecIncomplete;
  const int known = static_cast<int>(rd.Bits() - rd.pos);
  const uint32_t base = rd.Peek(Bits);  // the known bits, zeros after them
  for (uint32_t i = 0; i < (1u << (Bits - known)); ++i)
    if (table.e[base | i].length != 0) return kH263DecIncomplete;
  return kH263DecCorrupt;
}

// Reads one code through a decode table; false when the bits are no code (s.refused says why).
template <int Bits>
bool ReadCode(H263DecoderState& s, const DecodeTable<Bits>& table, int32_t* value) {
  const VlcDecode e = table.e[s.rd.Peek(Bits)];
  if (e.length == 0) {
    s.refused = NoCodeStatus(s.rd, table);
    return false;
  }
  s.rd.Skip(e.length);
  *value = e.value;
  return true;
}

// TCOEF events of one block from zig-zag position start into s.coef (cleared from start on).
bool DecodeCoefficients(H263DecoderState& s, int32_t start) {
  BitReader& rd = s.rd;
  const int32_t dc = start ? s.coef[0] : 0;
  // Row by row and unrolled: a whole-block memset becomes a string store, slow to start.
#pragma GCC unroll 8
  for (int r = 0; r < 8; ++r) std::memset(s.coef + 8 * r, 0, 8 * sizeof(int32_t));
  s.coef[0] = dc;
  const int32_t Q = s.quant, even = (Q & 1) == 0 ? 1 : 0;
  int32_t mask = s.mask;
  int32_t p = start - 1;
  for (;;) {
    // One window serves the code with its sign bit, or the escape's 22 bits.
    const uint32_t w = rd.Peek32();
    const VlcDecode e = kTcoefDecode.e[w >> (32 - kTcoefPeekBits)];
    if (e.length == 0) {
      s.mask = mask;
      s.refused = NoCodeStatus(rd, kTcoefDecode);
      return false;
    }
    int32_t last, run, level;
    if (e.value == kTcoefEscapeValue) {
      last = static_cast<int32_t>((w >> 24) & 1);
      run = static_cast<int32_t>((w >> 18) & 63);
      level = static_cast<int8_t>(w >> 10);
      rd.Skip(22);
    } else {
      const int32_t sign = static_cast<int32_t>((w >> (31 - e.length)) & 1);
      last = e.value >> 12;
      run = (e.value >> 4) & 0xFF;
      level = sign ? -(e.value & 15) : (e.value & 15);
      rd.Skip(e.length + 1);
    }
    p = (p + run + 1) & 63;
    // Q (2 |level| + 1) less 1 for an even Q, negative for a level of 0 or below.
    const int32_t negative = level > 0 ? 0 : -1;
    const int32_t magnitude = (level ^ negative) - negative;
    int32_t r = Q * (2 * magnitude + 1) - even;
    r = std::clamp((r ^ negative) - negative, -2048, 2047);
    s.coef[ZigzagOrder[p]] = r * DequantPrescale[p];
    mask |= CoefficientMask[p];
    if (last || rd.PastEnd()) {
      s.mask = mask;
      return last != 0;
    }
  }
}

struct BlockTargets {
  uint8_t* dst[6];
  int32_t stride[6];
};

BlockTargets Targets(H263DecoderState& s, int32_t row, int32_t col) {
  const int32_t W = s.width, H = s.height, cw = W / 2;
  uint8_t* f = s.frames[s.refIndex ^ 1];
  uint8_t* y = PlaneY(f) + static_cast<size_t>(16 * row) * W + 16 * col;
  const size_t c = static_cast<size_t>(8 * row) * cw + 8 * col;
  // Block 5 (index 4) is Cr, in the V plane; block 6 is Cb, in the U plane.
  return BlockTargets{{y, y + 8, y + 8 * W, y + 8 * W + 8, PlaneV(f, W, H) + c, PlaneU(f, W, H) + c},
                      {W, W, W, W, cw, cw}};
}

bool DecodeIntraBlocks(H263DecoderState& s, int32_t pattern, const BlockTargets& t) {
  for (int b = 0; b < 6; ++b) {
    const uint32_t dc = s.rd.Get(8);
    s.coef[0] = (dc == 255 ? 128 : static_cast<int32_t>(dc)) * 8192;
    s.mask = 0x0101;
    if ((pattern >> (5 - b)) & 1) {
      if (!DecodeCoefficients(s, 1)) return false;
    }
    ReconstructIntraBlock(s.coef, t.dst[b], t.stride[b], s.mask);
  }
  return true;
}

bool DecodeInterBlocks(H263DecoderState& s, int32_t pattern, const BlockTargets& t) {
  for (int b = 0; b < 6; ++b) {
    if (!((pattern >> (5 - b)) & 1)) continue;
    s.mask = 0;
    if (!DecodeCoefficients(s, 0)) return false;
    H263Dsp.reconstructInter(s.coef, t.dst[b], t.stride[b], s.mask);
  }
  return true;
}

void ApplyDquant(H263DecoderState& s) {
  static constexpr int32_t kDquant[4] = {-1, -2, 1, 2};
  s.quant = std::clamp(s.quant + kDquant[s.rd.Get(2)], 1, 31);
}

int32_t DecodeVectorComponent(int32_t mvd, int32_t predictor, bool umv) {
  int32_t v = mvd + predictor;
  if (!umv) return ((v - 32) & 63) - 32;
  if (predictor > 32) return v & 63;
  if (predictor < -31) return -((-v) & 63);
  return v;
}

int32_t Median3(int32_t a, int32_t b, int32_t c) { return a + b + c - std::max({a, b, c}) - std::min({a, b, c}); }

// One macroblock; false on bits that cannot be decoded (s.refused says why).
bool DecodeMacroblock(H263DecoderState& s, bool pPicture, int32_t row, int32_t col) {
  BitReader& rd = s.rd;
  Vector* curRow = s.vectorRows[0];
  curRow[col] = {0, 0};
  int32_t mcbpc = 0;
  for (;;) {
    if (pPicture && rd.Get(1)) {  // COD: not coded, keeps the reference
      KeepReference(s, row * s.mbColumns + col, row * s.mbColumns + col + 1);
      return true;
    }
    if (!ReadCode(s, pPicture ? kMcbpcInterDecode : kMcbpcIntraDecode, &mcbpc)) return false;
    if (mcbpc != kMcbpcStuffingValue) break;
    if (rd.PastEnd()) return false;
  }
  const int32_t type = mcbpc >> 4, cbpc = mcbpc & 3;
  if (type == kMbInter4V) {
    s.refused = kH263DecUnsupported;
    return false;
  }
  int32_t cbpy = 0;
  if (!ReadCode(s, kCbpyDecode, &cbpy)) return false;
  const bool intra = type == kMbIntra || type == kMbIntraQ;
  if (!intra) cbpy = 15 - cbpy;
  if (type == kMbInterQ || type == kMbIntraQ) ApplyDquant(s);
  const BlockTargets t = Targets(s, row, col);
  const int32_t pattern = cbpy * 4 + cbpc;
  if (intra) return DecodeIntraBlocks(s, pattern, t);
  int32_t mvdX = 0, mvdY = 0;
  if (!ReadCode(s, kMvdDecode, &mvdX) || !ReadCode(s, kMvdDecode, &mvdY)) return false;
  const Vector left = col > 0 ? curRow[col - 1] : Vector{0, 0};
  Vector pred = left;
  if (!s.firstRow) {
    const Vector* prev = s.vectorRows[1];
    const Vector above = prev[col];
    const Vector aboveRight = col + 1 < s.mbColumns ? prev[col + 1] : Vector{0, 0};
    pred = {Median3(left.x, above.x, aboveRight.x), Median3(left.y, above.y, aboveRight.y)};
  }
  const Vector v = {DecodeVectorComponent(mvdX, pred.x, s.umv != 0), DecodeVectorComponent(mvdY, pred.y, s.umv != 0)};
  curRow[col] = v;
  MotionCompensate(s, row, col, v);
  return DecodeInterBlocks(s, pattern, t);
}

// A start code (16 zeros and a one) begins at the next byte boundary.
bool StartCodeFollows(const BitReader& rd) {
  BitReader at = rd;
  at.pos = rd.Aligned();
  return at.Peek(17) == 1;
}

// Rows from s.gob on, until the last row or a start code; *undecoded is the first macroblock not decoded.
LoopResult DecodeRows(H263DecoderState& s, bool pPicture, int32_t* undecoded) {
  BitReader& rd = s.rd;
  s.firstRow = 1;
  while (s.gob < s.mbRows) {
    const int32_t row = s.gob;
    for (int32_t col = 0; col < s.mbColumns; ++col) {
      *undecoded = row * s.mbColumns + col;
      if (rd.pos >= rd.Bits()) return kOutOfData;
      const bool ok = DecodeMacroblock(s, pPicture, row, col);
      // Bits taken or looked at past the end mean the data ran out inside this macroblock.
      if (rd.PastEnd()) return kOutOfData;
      if (!ok) return s.refused == kH263DecIncomplete ? kOutOfData : kRefused;
    }
    *undecoded = (row + 1) * s.mbColumns;
    std::swap(s.vectorRows[0], s.vectorRows[1]);
    s.firstRow = 0;
    ++s.gob;
    if (s.gob < s.mbRows && StartCodeFollows(rd)) return kStartCode;
  }
  return kRowsDone;
}

}  // namespace

size_t H263DecRgbBytes(int32_t sourceFormat) {
  if (sourceFormat < 1 || sourceFormat > 6) return 0;
  if (sourceFormat == 6) return 160 * 120 * 3;
  return static_cast<size_t>(kSourceFormats[sourceFormat].width) * kSourceFormats[sourceFormat].height * 3;
}

H263DecoderState* H263DecOpen() {
  BuildH263DecColorTables();
  auto* s = static_cast<H263DecoderState*>(std::calloc(1, sizeof(H263DecoderState)));
  if (s == nullptr) return nullptr;
  s->vectorRows[0] = static_cast<Vector*>(std::calloc(kVectorRowEntries, sizeof(Vector)));
  s->vectorRows[1] = static_cast<Vector*>(std::calloc(kVectorRowEntries, sizeof(Vector)));
  if (s->vectorRows[0] == nullptr || s->vectorRows[1] == nullptr) {
    H263DecClose(s);
    return nullptr;
  }
  return s;
}

int32_t H263DecClose(H263DecoderState* s) {
  if (s == nullptr) return 0;
  FreeFrames(*s);
  std::free(s->vectorRows[0]);
  std::free(s->vectorRows[1]);
  std::free(s);
  return 0;
}

int32_t H263DecHasPictureStart(H263DecoderState* s, const uint8_t* data, size_t size) {
  if (data == nullptr) return 0;
  BitReader rd = BitReader::Over(data, size);
  if (s != nullptr) s->rd = rd;
  return rd.Peek(22) == static_cast<uint32_t>(kPictureStartCode) ? 1 : 0;
}

int32_t H263DecDecodeToRgb(H263DecoderState* s, const uint8_t* data, size_t size, uint8_t* out, size_t outSize) {
  if (s == nullptr || data == nullptr) return kH263DecNoPicture;
  s->rd = BitReader::Over(data, size);
  BitReader& rd = s->rd;
  if (rd.Get(22) != static_cast<uint32_t>(kPictureStartCode)) return kH263DecNoPicture;
  // The whole header is read and checked before anything changes.
  const int32_t tr = static_cast<int32_t>(rd.Get(8));
  const int32_t ptype = static_cast<int32_t>(rd.Get(13));
  const uint32_t format = (static_cast<uint32_t>(ptype) & kPtypeFormat) >> kPtypeFormatShift;
  const int32_t pquant = static_cast<int32_t>(rd.Get(5));
  const int32_t cpm = static_cast<int32_t>(rd.Get(1));
  if (cpm) rd.Skip(2);  // PSBI
  int32_t trb = 0, dbquant = 0;
  if (ptype & kPtypePbFrames) {
    trb = static_cast<int32_t>(rd.Get(3));
    dbquant = static_cast<int32_t>(rd.Get(2));
  }
  while (rd.Get(1)) {  // PEI, then PSPARE
    rd.Skip(8);
    if (rd.PastEnd()) return kH263DecIncomplete;
  }
  if (rd.PastEnd()) return kH263DecIncomplete;
  if ((ptype & kPtypeMarker) == 0 || (ptype & kPtypeZero) != 0) return kH263DecCorrupt;
  if (format == 0 || format == 7) return kH263DecUnsupported;
  if (ptype & (kPtypePbFrames | kPtypeSac | kPtypeAdvancedPrediction)) return kH263DecUnsupported;
  if (pquant == 0) return kH263DecCorrupt;
  if (out != nullptr && outSize < H263DecRgbBytes(static_cast<int32_t>(format))) return kH263DecOutputTooSmall;
  if (format != s->format && !SetUpFormat(*s, format)) return kH263DecNoMemory;

  s->prevTr = s->tr;
  s->tr = tr;
  s->ptype = ptype;
  s->trb = trb;
  s->dbquant = dbquant;
  s->inter = (ptype & kPtypeInter) ? 1 : 0;
  s->umv = (ptype & kPtypeUmv) ? 1 : 0;
  s->pb = 0;
  s->cpm = cpm;
  s->quant = pquant;
  s->gob = 0;
  s->refused = 0;
  const bool pPicture = s->inter != 0;
  const int32_t total = s->mbRows * s->mbColumns;
  int32_t undecoded = 0;
  LoopResult result = DecodeRows(*s, pPicture, &undecoded);
  while (result == kStartCode) {
    // GOB header: GBSC at a byte boundary, GN, GSBI with CPM, GFID, GQUANT.
    rd.pos = rd.Aligned();
    rd.Skip(17);
    const int32_t gn = static_cast<int32_t>(rd.Get(5));
    if (s->cpm) rd.Skip(2);
    s->gfid = static_cast<int32_t>(rd.Get(2));
    const int32_t gquant = static_cast<int32_t>(rd.Get(5));
    if (rd.PastEnd()) break;  // the data ended inside the GOB header
    // The next picture's start code (GN 0), a row already decoded or past the last one ends the picture.
    if (gn < s->gob || gn >= s->mbRows) break;
    if (gquant == 0) {
      s->refused = kH263DecCorrupt;
      result = kRefused;
      break;
    }
    if (pPicture) KeepReference(*s, s->gob * s->mbColumns, gn * s->mbColumns);
    s->quant = gquant;
    s->gob = gn;
    result = DecodeRows(*s, pPicture, &undecoded);
  }
  if (result == kRefused) return s->refused != 0 ? s->refused : kH263DecCorrupt;
  const bool complete = result == kRowsDone;
  if (!complete && pPicture) KeepReference(*s, undecoded, total);
  s->refIndex ^= 1;
  s->decoded = 1;
  if (!complete) return kH263DecIncomplete;
  if (out == nullptr) return kH263DecOk;
  uint8_t* f = s->frames[s->refIndex];
  const int32_t W = s->width, H = s->height;
  H263DecI420ToBgr(PlaneY(f), PlaneU(f, W, H), PlaneV(f, W, H), W, H, format == 6 ? 120 : H, out);
  return kH263DecOk;
}

const uint8_t* H263DecReferenceFrame(const H263DecoderState* s, int32_t* width, int32_t* height) {
  if (s == nullptr || s->format == 0 || !s->decoded) return nullptr;
  if (width) *width = s->width;
  if (height) *height = s->height;
  return s->frames[s->refIndex];
}

}  // namespace norvex::h263
