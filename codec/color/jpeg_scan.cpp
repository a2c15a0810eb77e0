/*
 * Reads a baseline scan's SOS header, fills each component's DC and AC table pointers from either
 * the file's tables or the standard ones, and passes the scan to the MCU loop. The loop is
 * instantiated for bulk filling or byte-at-a-time reading as the state's bulkFill flag picks.
 * JpgFlatBlockValue gives the one sample value of a block with only a DC term.
 */
#include "codec/color/jpeg_scan.h"

#include <cstring>

#include "codec/color/jpeg_scan_internal.h"

namespace norvex {

namespace {
inline int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }
}  // namespace

// Example: dc = 8 gives 32 * 362 >> 9 = 22, then 22 * 362 >> 9 = 15, then (15 + 8) / 16 + 128 =
// 129.
int32_t JpgFlatBlockValue(int32_t dc) {
  // Column 0 of the column pass, then every row, reduce to one product each.
  const int64_t column = Wrap(Wrap(4 * int64_t{dc}) * int64_t{362}) >> 9;
  const int64_t v = Wrap(Wrap(column) * int64_t{362}) >> 9;
  // Division truncates toward zero, so subtracting 8 from negative values rounds them the same way
  // as positive ones.
  return Wrap(v < 0 ? v - 8 : v + 8) / 16 + 128;
}

namespace {

// Reads the SOS header; fills the tables of the scan.
int32_t ReadScanHeader(JpgDecodeState* s, const JpgHuffmanTable* const tables[4],
                       const int32_t longest[4], JpgScanTables* scan) {
  uint32_t length, ns;
  if (int32_t e = JpgSegmentWord(s, &length)) return e;
  if (length < 2) return kJpgBadMarker;
  if (int32_t e = JpgSegmentByte(s, &ns)) return e;
  if (ns != s->componentCount) return kJpgUnsupported;
  bool bad = false;
  // A bad entry does not return at once: the rest of the header is still read, and the Ss, Se and
  // Ah/Al codes are reported before kJpgUnsupported.
  for (uint32_t i = 0; i < ns; ++i) {
    uint32_t cs, tab;
    if (int32_t e = JpgSegmentByte(s, &cs)) return e;
    if (int32_t e = JpgSegmentByte(s, &tab)) return e;
    const uint32_t td = tab >> 4, ta = tab & 15;
    // The scan must list the frame's components in frame order, with tables 0 or 1.
    if (cs != s->firstId + i || td > 1 || ta > 1) {
      bad = true;
      continue;
    }
    scan->dc[cs] = tables[td];
    scan->ac[cs] = tables[2 + ta];
    scan->dcLongest[cs] = longest[td];
    s->dcPred[cs] = 0;
  }
  uint32_t ss, se, a;
  if (int32_t e = JpgSegmentByte(s, &ss)) return e;
  // Only full-spectrum scans without successive approximation are decoded.
  if (ss != 0) return kJpgScanSs;
  if (int32_t e = JpgSegmentByte(s, &se)) return e;
  if (se != 63) return kJpgScanSe;
  if (int32_t e = JpgSegmentByte(s, &a)) return e;
  if (a != 0) return kJpgScanAhAl;
  if (bad) return kJpgUnsupported;
  return kJpgOk;
}

int32_t ScanWith(JpgDecodeState* s, const JpgHuffmanTable* const tables[4], const int32_t longest[4]) {
  JpgScanTables scan{};
  if (int32_t e = ReadScanHeader(s, tables, longest, &scan)) return e;
  // A marker seen before this scan no longer blocks filling ahead.
  s->markerLoaded = false;
  return s->bulkFill ? JpgDecodeMcus<true>(s, scan) : JpgDecodeMcus<false>(s, scan);
}

}  // namespace

int32_t DecodeJpgScan(JpgDecodeState* s) {
  const JpgHuffmanTable* const tables[4] = {&s->huff[0], &s->huff[1], &s->huff[2], &s->huff[3]};
  const int32_t longest[4] = {s->maxCodeLength[0], s->maxCodeLength[1], s->maxCodeLength[2],
                              s->maxCodeLength[3]};
  return ScanWith(s, tables, longest);
}

int32_t DecodeJpgScanDefaultTables(JpgDecodeState* s) {
  const JpgHuffmanTable* const tables[4] = {&StdJpgHuffmanTables[0], &StdJpgHuffmanTables[1],
                                            &StdJpgHuffmanTables[2], &StdJpgHuffmanTables[3]};
  return ScanWith(s, tables, StdJpgHuffmanLongest);
}

}  // namespace norvex
