/*
 * Packs encoder bits MSB-first into a caller buffer and, on top of that writer, writes H.263
 * picture headers, macroblock headers and run-level coefficient codes. BitWriterPut and
 * WriteCodeList share the writer state (byteIndex, freeBits, bit totals). Each writes whole bytes
 * directly while at least five bytes remain before the capacity, and otherwise goes bit by bit,
 * setting overflow instead of writing past the end. QuantizeBlock appends its codes to a list for
 * WriteCodeList and rewrites the block for reconstruction. BitWriterFlush ends a picture's bits.
 */
#include "codec/h263/h263_bitstream.h"

#include <algorithm>

#include "codec/h263/h263_dsp.h"
#include "codec/h263/h263_motion.h"

namespace norvex::h263 {

// Returns 1 only for a null buffer; freeBits of 8 means no byte is in progress, and the capacity
// is taken as given.
int32_t BitWriterInit(BitWriter& w, uint8_t* out, int32_t capacity) {
  if (out == nullptr) return 1;
  w.out = out;
  w.capacity = capacity;
  w.totalBits = 0;
  w.pictureBits = 0;
  w.byteIndex = 0;
  w.freeBits = 8;
  w.overflow = 0;
  return 0;
}

void BitWriterPut(BitWriter& w, uint32_t value, int32_t bits) {
  w.totalBits += bits;
  w.pictureBits += bits;
  const int32_t used = 8 - w.freeBits;
  // Five bytes cover the worst case of 7 pending bits plus 32 new ones, which is 39 bits.
  if (bits > 0 && bits <= 32 && w.byteIndex + 5 <= w.capacity) {
    // Far from the end: the pending bits and the new ones as one big-endian word, whole bytes out.
    const uint64_t mask = (uint64_t{1} << bits) - 1;
    // The bits already in the unfinished byte sit at its top; shifting by freeBits brings them
    // down, e.g. used 3 gives byte >> 5.
    const uint64_t pending = used ? uint64_t{w.out[w.byteIndex]} >> w.freeBits : 0;
    const int32_t total = used + bits;
    const uint64_t word = ((pending << bits) | (value & mask)) << (64 - total);
    const int32_t bytes = (total + 7) >> 3;
    // The partial last byte is written with zeros below its bits, but byteIndex advances only by
    // whole bytes. For example, used 3 plus 10 bits gives total 13: two bytes are written,
    // byteIndex grows by 1 and freeBits becomes 3.
    for (int32_t i = 0; i < bytes; ++i) w.out[w.byteIndex + i] = static_cast<uint8_t>(word >> (56 - 8 * i));
    w.byteIndex += total >> 3;
    w.freeBits = 8 - (total & 7);
    return;
  }
  while (bits > 0) {
    const int32_t c = std::min(bits, w.freeBits);
    // Takes the highest c bits of value not yet written.
    const uint32_t chunk = (value >> (bits - c)) & ((1u << c) - 1u);
    if (w.byteIndex < w.capacity) {
      // A byte is cleared when its first bit goes in, so nothing past the capacity is touched.
      if (w.freeBits == 8) w.out[w.byteIndex] = 0;
      w.out[w.byteIndex] = static_cast<uint8_t>(w.out[w.byteIndex] | (chunk << (w.freeBits - c)));
    } else {
      w.overflow = 1;
    }
    w.freeBits -= c;
    bits -= c;
    if (w.freeBits == 0) {
      ++w.byteIndex;
      w.freeBits = 8;
    }
  }
}

// A partial byte counts as a whole one; the position restarts at out[0] while totalBits and
// overflow are kept.
int32_t BitWriterFlush(BitWriter& w) {
  const int32_t bytes = w.byteIndex + (w.freeBits < 8 ? 1 : 0);
  w.byteIndex = 0;
  w.freeBits = 8;
  w.pictureBits = 0;
  return bytes;
}

void WriteCodeList(BitWriter& w, const VlcCode* codes, int32_t count) {
  int32_t i = 0;
  if (count > 0 && w.byteIndex + 5 <= w.capacity) {
    // Away from the end (a code fills at most five bytes): the bits gather in a word and leave a
    // whole byte at a time; the byte in progress is written once, with zeros below its bits.
    int32_t pending = 8 - w.freeBits, at = w.byteIndex;
    uint64_t word = pending ? uint64_t{w.out[at]} >> w.freeBits : 0;
    int64_t bits = 0;
    // The loop stops at the margin or at a code longer than 32 bits; the remaining codes go
    // through BitWriterPut below.
    for (; i < count && at + 5 <= w.capacity && codes[i].length <= 32; ++i) {
      const int32_t length = codes[i].length;
      word = (word << length) | (uint64_t{static_cast<uint32_t>(codes[i].code)} & ((uint64_t{1} << length) - 1));
      pending += length;
      bits += length;
      while (pending >= 8) {
        pending -= 8;
        w.out[at++] = static_cast<uint8_t>(word >> pending);
      }
      // Keeps only the unflushed bits, so the word stays under 40 bits.
      word &= (uint64_t{1} << pending) - 1;
    }
    if (pending) w.out[at] = static_cast<uint8_t>(word << (8 - pending));
    w.byteIndex = at;
    w.freeBits = 8 - pending;
    w.totalBits += bits;
    w.pictureBits += bits;
  }
  for (; i < count; ++i) BitWriterPut(w, static_cast<uint32_t>(codes[i].code), codes[i].length);
}

void WritePictureHeader(H263EncoderState& s) {
  BitWriter& w = s.writer;
  BitWriterPut(w, kPictureStartCode, 22);
  BitWriterPut(w, static_cast<uint32_t>(s.tr), 8);
  BitWriterPut(w, static_cast<uint32_t>(s.ptype), 13);
  BitWriterPut(w, static_cast<uint32_t>(s.pquant), 5);
  BitWriterPut(w, 0, 1);  // CPM
  BitWriterPut(w, 0, 1);  // PEI
}

void WriteIntraMacroblockHeader(H263EncoderState& s, int32_t cbpc, int32_t cbpy) {
  const VlcCode m = kMcbpcIntraCodes[cbpc];
  BitWriterPut(s.writer, static_cast<uint32_t>(m.code), m.length);
  const VlcCode c = kCbpyCodes[cbpy];
  BitWriterPut(s.writer, static_cast<uint32_t>(c.code), c.length);
}

// Wraps into 0..63, so differences 64 apart share an index: -33 gives -1 and then 63, and 32 gives
// 64 and then 0.
int32_t MvdIndex(int32_t difference) {
  int32_t index = difference + 32;
  if (index < 0) index += 64;
  if (index > 63) index -= 64;
  return index;
}

void WriteInterMacroblockHeader(H263EncoderState& s, int32_t cbpc, int32_t cbpy) {
  BitWriter& w = s.writer;
  const MotionRecord& r = CurrentRecord(s);
  const bool inter = r.type == kMbInter;
  // An inter macroblock with no coded blocks and a zero vector is sent as the single COD bit 1.
  if (inter && cbpc == 0 && cbpy == 0 && r.mvX == 0 && r.mvY == 0 && r.halfX == 0 && r.halfY == 0) {
    BitWriterPut(w, 1, 1);
    return;
  }
  // COD, MCBPC, CBPY and for an inter macroblock the two vector differences, written as one list.
  VlcCode header[5] = {{1, 0}, kMcbpcInterCodes[4 * r.type + cbpc], kCbpyCodes[inter ? 15 - cbpy : cbpy]};
  int32_t n = 3;
  if (inter) {
    int32_t px = 0, py = 0;
    // The predictor is in half-pels, the same unit as 2 * mv + half.
    PredictMotionVector(s, 0, &px, &py);
    header[n++] = kMvdCodes[MvdIndex(2 * r.mvX + r.halfX - px)];
    header[n++] = kMvdCodes[MvdIndex(2 * r.mvY + r.halfY - py)];
  }
  WriteCodeList(w, header, n);
}

namespace {
void CodeEvent(int32_t last, int32_t* code, int32_t* length, int32_t run, int32_t level) {
  const int32_t magnitude = level < 0 ? -level : level;
  const VlcCode c = TcoefCode(last, run, magnitude);
  // The table code is shifted up one to append the sign bit, which is 1 for a negative level.
  if (c.length != 0) {
    *code = (c.code << 1) | (level < 0 ? 1 : 0);
    *length = c.length + 1;
    return;
  }
  *code = 0x18000 + 0x4000 * last + 256 * run + (level & 0xFF);
  *length = 22;
}
}  // namespace

void CodeCoefficientEvent(int32_t* code, int32_t* length, int32_t run, int32_t level) {
  CodeEvent(0, code, length, run, level);
}

void CodeLastCoefficientEvent(int32_t* code, int32_t* length, int32_t run, int32_t level) {
  CodeEvent(1, code, length, run, level);
}

namespace {
// Zig-zag position of each natural index.
constexpr Table64<uint8_t> MakeInverseZigzag() {
  Table64<uint8_t> t{};
  for (int p = 0; p < 64; ++p) t.v[ZigzagOrder[p]] = static_cast<uint8_t>(p);
  return t;
}
constexpr Table64<uint8_t> kInverseZigzag = MakeInverseZigzag();
}  // namespace

void QuantizeBlock(int32_t* coef, VlcCode* codes, int32_t* count, int32_t intra, int32_t qp, int32_t* mask,
                   int32_t* coded) {
  *coded = 0;
  // Levels are (|x| - d) * R >> 20, so R is a reciprocal scaled by 2^20.
  const int64_t R = QuantReciprocal[qp];
  int32_t d, m;
  int32_t dc = 0;
  if (intra) {
    // DC 128 is sent as 255, which the decoder maps back to 128; other levels are clamped to
    // 1..254. dc is the same L * 8192 that the decoder reconstructs.
    int32_t L = coef[0] >> 6;
    int32_t sent;
    if (L == 128) {
      sent = 255;
      dc = 128 * 8192;
    } else {
      L = std::clamp(L, 1, 254);
      sent = L;
      dc = L * 8192;
    }
    codes[(*count)++] = VlcCode{8, sent};
    m = 0x0101;
    d = 0;
  } else {
    m = 0;
    d = qp >> 1;
  }
  // A level is 0 exactly when |x| <= d + (2^20 - 1) / R: past the dead zone the truncated product
  // stays below 2^20, and inside it |x - d| <= d, whose product with R is far below 2^20.
  const uint32_t limit = static_cast<uint32_t>(d + ((1 << 20) - 1) / R);
  uint64_t natural = H263Dsp.liveCoefficients(coef, limit);
  // The intra DC is coded apart; position 63 (natural index 63) is never coded.
  natural &= ~(uint64_t{1} << 63);
  if (intra) natural &= ~uint64_t{1};
  uint64_t zigzag = 0;
  // Moving the bits to zig-zag positions lets the next loop visit coefficients in ascending
  // zig-zag order.
  for (; natural != 0; natural &= natural - 1) zigzag |= uint64_t{1} << kInverseZigzag[__builtin_ctzll(natural)];
  int32_t positions[64], values[64], k = 0;
  for (uint64_t z = zigzag; z != 0; z &= z - 1) {
    const int p = __builtin_ctzll(z);
    positions[k] = p;
    values[k++] = coef[ZigzagOrder[p]];
  }
  std::fill(coef, coef + 64, 0);
  coef[0] = dc;
  const int32_t evenStep = (qp & 1) ? 0 : 1;
  // Each event is coded one step late so that the final one can carry LAST. Runs count from
  // position 1 for intra and from 0 for inter; for example, inter positions 0 and 3 give runs 0
  // and 2.
  int32_t previous = intra ? 0 : -1, pendingRun = -1, pendingLevel = 0;
  for (int i = 0; i < k; ++i) {
    const int p = positions[i];
    int32_t x = values[i];
    x += x > 0 ? -d : d;
    int32_t level = x > 0 ? static_cast<int32_t>((x * R) >> 20) : -static_cast<int32_t>((-int64_t{x} * R) >> 20);
    level = std::clamp(level, -127, 127);
    if (pendingRun >= 0) {
      VlcCode& c = codes[(*count)++];
      CodeCoefficientEvent(&c.code, &c.length, pendingRun, pendingLevel);
    }
    pendingRun = p - previous - 1;
    pendingLevel = level;
    previous = p;
    m |= CoefficientMask[p];
    const int32_t magnitude = level < 0 ? -level : level;
    // This is the decoder's reconstruction: qp * (2|level| + 1), less 1 for an even qp. For
    // example, qp 6 and level 2 give 29.
    int32_t r = qp * (2 * magnitude + 1) - evenStep;
    if (level < 0) r = -r;
    r = std::clamp(r, -2048, 2047);
    coef[ZigzagOrder[p]] = r * DequantPrescale[p];
  }
  // coded is set only when at least one coefficient outside the intra DC was coded.
  if (pendingRun >= 0) {
    *coded = 1;
    VlcCode& c = codes[(*count)++];
    CodeLastCoefficientEvent(&c.code, &c.length, pendingRun, pendingLevel);
  }
  *mask = m;
}

}  // namespace norvex::h263
