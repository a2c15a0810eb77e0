/*
 * Handles the JPEG marker loop's segments, reading bytes raw through JpgSegmentByte and storing
 * what they define in JpgDecodeState. The frame header check yields the sampling kind, MCU grid
 * and buffer size; JpgAllocatePlanes must follow to lay the planes, and any chroma bands, into one
 * block. The table handlers fill the quantisation and Huffman tables the scans use. The Huffman
 * handler stops at a marker byte and hands the code to the loop through kJpgMarkerNext.
 */
#include "codec/color/jpeg/jpeg_markers.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

namespace norvex {

namespace {

int32_t ReadLength(JpgDecodeState* s, uint32_t* length) {
  if (int32_t e = JpgSegmentWord(s, length)) return e;
  // A length counts its own two bytes, so below 2 it is malformed; SkipJpgSegment relies on this
  // when subtracting 2.
  return *length < 2 ? kJpgBadMarker : kJpgOk;
}

struct Factors {
  uint32_t h, v;
  bool operator==(const Factors&) const = default;
};

// The sampling kind of a three-component frame, from its factor pattern; -1 when unsupported.
int32_t KindOfPattern(Factors y, Factors cb, Factors cr) {
  if (y == cb && cb == cr) return 2;
  if (!(cb == cr)) return -1;
  // The kind-1 patterns all give chroma half the luma width at the same height, e.g. 2 x 2 luma
  // with 1 x 2 chroma.
  if (y == Factors{2, 2} && cb == Factors{1, 1}) return 0;
  if (y == Factors{2, 1} && cb == Factors{1, 1}) return 1;
  if (y == Factors{2, 2} && cb == Factors{1, 2}) return 1;
  if (y == Factors{4, 1} && cb == Factors{2, 1}) return 1;
  return -1;
}

}  // namespace

uint64_t JpgPlaneBufferSize(int32_t kind, uint64_t bufW, uint64_t bufH) {
  switch (kind) {
    case 0:
      return 3 * bufW * bufH / 2;
    case 1:
      return 2 * bufW * bufH;
    case 2:
      return 3 * bufW * bufH;
    case 3:
      return bufW * bufH;
    default:
      return 0;
  }
}

int32_t ParseJpgFrameHeader(JpgDecodeState* s) {
  if (s->frameSeen) return kJpgUnsupported;  // one frame per picture
  uint32_t length, precision, y, x, nf;
  if (int32_t e = ReadLength(s, &length)) return e;
  if (int32_t e = JpgSegmentByte(s, &precision)) return e;
  if (precision != 8) return kJpgSamplePrecision;
  if (int32_t e = JpgSegmentWord(s, &y)) return e;
  if (int32_t e = JpgSegmentWord(s, &x)) return e;
  if (int32_t e = JpgSegmentByte(s, &nf)) return e;
  if (nf != 1 && nf != 3) return kJpgUnsupported;
  Factors f[3] = {};
  uint32_t first = 0;
  bool bad = x == 0 || y == 0;
  for (uint32_t i = 0; i < nf; ++i) {
    uint32_t c, hv, tq;
    if (int32_t e = JpgSegmentByte(s, &c)) return e;
    if (int32_t e = JpgSegmentByte(s, &hv)) return e;
    if (int32_t e = JpgSegmentByte(s, &tq)) return e;
    if (i == 0) first = c;
    f[i] = {hv >> 4, hv & 15};
    // Identifiers below 4 and consecutive from the first; factors 1-4 by 1-2; tables 0-3.
    if (c >= 4 || c != first + i || f[i].h < 1 || f[i].h > 4 || f[i].v < 1 || f[i].v > 2 || tq > 3) {
      bad = true;
      continue;
    }
    // Ids below 4 keep the per-component arrays in range; with three components first can only be
    // 0 or 1.
    s->quantId[c] = static_cast<uint8_t>(tq);
  }
  if (bad) return kJpgUnsupported;
  // One component is one non-interleaved scan: one block per MCU whatever its factors.
  if (nf == 1) f[0] = {1, 1};
  const int32_t kind = nf == 1 ? 3 : KindOfPattern(f[0], f[1], f[2]);
  s->kind = kind;
  if (kind < 0) return kJpgUnsupported;

  s->frameSeen = true;
  s->firstId = static_cast<uint8_t>(first);
  s->componentCount = static_cast<uint8_t>(nf);
  s->width = x;
  s->height = y;
  uint32_t hmax = 0, vmax = 0;
  for (uint32_t i = 0; i < nf; ++i) {
    s->hFactor[first + i] = static_cast<uint8_t>(f[i].h);
    s->vFactor[first + i] = static_cast<uint8_t>(f[i].v);
    hmax = std::max(hmax, f[i].h);
    vmax = std::max(vmax, f[i].v);
  }
  s->Hmax = hmax;
  s->Vmax = vmax;
  // Example, 4:2:0 at 100 x 50: 16 x 16 MCUs give 7 x 4 of them and buffers 112 x 64; grey at that
  // size has 13 x 7 MCUs and 104 x 56.
  s->mcuCols = (x + 8 * hmax - 1) / (8 * hmax);
  s->mcuRows = (y + 8 * vmax - 1) / (8 * vmax);
  s->bufW = s->mcuCols * 8 * hmax;
  s->bufH = s->mcuRows * 8 * vmax;
  if (3 * uint64_t{s->bufW} * s->bufH > INT32_MAX) return kJpgNoMemory;
  return kJpgOk;
}

int32_t JpgAllocatePlanes(JpgDecodeState* s, bool reduce) {
  const uint32_t first = s->firstId;
  // Chroma blocks one per MCU: luma 2 x 1 (4:2:2) or 1 x 1 (4:4:4).
  const bool reduced = reduce && (s->kind == 1 || s->kind == 2) && s->vFactor[first] == 1 &&
                       s->hFactor[first] == (s->kind == 1 ? 2 : 1) && s->hFactor[first + 1] == 1 &&
                       s->vFactor[first + 1] == 1;
  s->reducedChroma = reduced;
  // Two bands, one per chroma component, each 8 rows of bandStride bytes: 7 MCU columns give
  // 56-byte rows, 896 bytes in all.
  const uint64_t band = reduced ? uint64_t{2} * 8 * s->mcuCols * 8 : 0;
  const uint64_t bytes = JpgPlaneBufferSize(reduced ? 0 : s->kind, s->bufW, s->bufH) + band;
  // Not cleared here: the scans store every block, and Finish clears what no scan stored.
  s->planeBuffer = static_cast<uint8_t*>(std::malloc(bytes == 0 ? 1 : bytes));
  if (s->planeBuffer == nullptr) return kJpgNoMemory;
  s->mcusStored = 0;
  uint8_t* p = s->planeBuffer;
  for (uint32_t c = first; c < first + s->componentCount; ++c) {
    s->plane[c] = p;
    const bool chroma = reduced && c != first;
    // Factors scale bufW and bufH: 4:2:0 at 112 x 64 gives luma 112 x 64 then two chroma planes of
    // 56 x 32, 10752 bytes as JpgPlaneBufferSize gives.
    s->stride[c] = chroma ? s->bufW / 2 : s->hFactor[c] * s->bufW / s->Hmax;
    const uint32_t rows = chroma ? s->bufH / 2 : s->vFactor[c] * s->bufH / s->Vmax;
    p += size_t{s->stride[c]} * rows;
  }
  s->bandStride = 8 * s->mcuCols;
  for (uint32_t c = first + 1; reduced && c < first + 3; ++c) {
    s->band[c] = p;
    p += size_t{8} * s->bandStride;
  }
  return kJpgOk;
}

int32_t ParseJpgHuffmanTables(JpgDecodeState* s) {
  uint32_t length, tcth;
  if (int32_t e = ReadLength(s, &length)) return e;
  if (int32_t e = JpgSegmentByte(s, &tcth)) return e;
  for (;;) {
    const uint32_t tc = tcth >> 4, th = tcth & 15;
    // Tc and Th up to 1 make index th + 2 * tc 0-1 for DC and 2-3 for AC.
    if (tc > 1 || th > 1) return kJpgUnsupported;
    uint8_t counts[16];
    uint32_t total = 0;
    for (int l = 0; l < 16; ++l) {
      uint32_t b;
      if (int32_t e = JpgSegmentByte(s, &b)) return e;
      counts[l] = static_cast<uint8_t>(b);
      total += b;
    }
    if (total > 256) return kJpgUnsupported;
    uint8_t values[256] = {};
    for (uint32_t i = 0; i < total; ++i) {
      uint32_t b;
      if (int32_t e = JpgSegmentByte(s, &b)) return e;
      values[i] = static_cast<uint8_t>(b);
    }
    const uint32_t index = th + 2 * tc;
    JpgHuffmanTable table;
    int32_t longest = 0;
    if (!DeriveJpgHuffmanTable(counts, values, &table, &longest)) return kJpgUnsupported;
    s->huff[index] = table;
    s->maxCodeLength[index] = static_cast<uint16_t>(longest);
    if (int32_t e = JpgSegmentByte(s, &tcth)) return e;
    // The length is not used: tables are read until the byte after one is FF, taken as the next
    // marker's prefix.
    if (tcth == 0xFF) return kJpgMarkerNext;
  }
}

int32_t ParseJpgQuantTables(JpgDecodeState* s) {
  uint32_t length;
  if (int32_t e = ReadLength(s, &length)) return e;
  // Each table takes 65 bytes, stopping below 1: length 67 leaves 64, one table; 132 leaves 129,
  // two tables.
  int32_t remaining = static_cast<int32_t>(length) - 3;
  for (;;) {
    uint32_t pqtq;
    if (int32_t e = JpgSegmentByte(s, &pqtq)) return e;
    // A nonzero Pq nibble means 16-bit precision, refused before the table id is checked.
    if (pqtq > 15) return kJpgQuantPrecision;
    if (pqtq > 3) return kJpgUnsupported;
    for (int k = 0; k < 64; ++k) {
      uint32_t b;
      if (int32_t e = JpgSegmentByte(s, &b)) return e;
      s->quant[pqtq][ZigzagOrder[k]] = static_cast<uint8_t>(b);
    }
    remaining -= 65;
    if (remaining < 1) return kJpgOk;
  }
}

int32_t ParseJpgRestartInterval(JpgDecodeState* s) {
  uint32_t length, interval;
  if (int32_t e = ReadLength(s, &length)) return e;
  // Only the low byte of the length is compared with 4.
  if ((length & 0xFF) != 4) return kJpgDriLength;
  if (int32_t e = JpgSegmentWord(s, &interval)) return e;
  s->restartInterval = static_cast<uint16_t>(interval);
  return kJpgOk;
}

int32_t SkipJpgSegment(JpgDecodeState* s) {
  uint32_t length;
  if (int32_t e = ReadLength(s, &length)) return e;
  uint32_t left = length - 2;
  JpgInputState& in = JpgInput;
  while (left > 0) {
    // Bytes still held in the bit buffer, or a used-up input that must refill or report its end,
    // go one at a time.
    if (s->bitCount >= 8 || in.cursor >= in.end) {
      uint32_t b;
      if (int32_t e = JpgSegmentByte(s, &b)) return e;
      --left;
      continue;
    }
    // Otherwise all buffered bytes are passed over at once: 100 left with 30 buffered skips 30,
    // then a refill supplies the next.
    const uint32_t n = static_cast<uint32_t>(std::min<std::ptrdiff_t>(left, in.end - in.cursor));
    in.cursor += n;
    left -= n;
  }
  return kJpgOk;
}

}  // namespace norvex
