#include "codec/color/jpeg/jpeg_scan.h"

#include <cstring>

#include "codec/color/jpeg/jpeg_scan_internal.h"

namespace norvex {

WindowTable JpgWindowTable(const JpgHuffmanTable& t, const HuffmanLookEntry* look, int32_t longest) {
  return {look, {t.lookNbits, t.lookSym, t.huffval, t.valoffset, t.maxcode}, longest};
}

namespace {
void BuildLookahead(const JpgHuffmanTable& t, int32_t longest, bool ac, HuffmanLookEntry* look) {
  BuildHuffmanLookahead({t.lookNbits, t.lookSym, t.huffval, t.valoffset, t.maxcode}, longest, ac, look);
}
}  // namespace

namespace {

// Reads the SOS header; fills the tables of the scan.
int32_t ReadScanHeader(JpgDecodeState* s, const JpgHuffmanTable* const tables[4], const int32_t longest[4],
                       JpgScanTables* scan) {
  uint32_t length, ns;
  if (int32_t e = JpgSegmentWord(s, &length)) return e;
  if (length < 2) return kJpgBadMarker;
  if (int32_t e = JpgSegmentByte(s, &ns)) return e;
  if (ns != s->componentCount) return kJpgUnsupported;
  bool bad = false;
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
  if (ss != 0) return kJpgScanSs;
  if (int32_t e = JpgSegmentByte(s, &se)) return e;
  if (se != 63) return kJpgScanSe;
  if (int32_t e = JpgSegmentByte(s, &a)) return e;
  if (a != 0) return kJpgScanAhAl;
  if (bad) return kJpgUnsupported;
  return kJpgOk;
}

using Lookahead = HuffmanLookEntry[1 << kHuffmanLookBits];

// The look-ahead of each of a picture's own tables, kept until a picture brings a different table in
// that place: the pictures of a stream mostly carry the same tables. (One decode at a time per process,
// as with the input state.)
// A table's look-ahead, and for an AC table its pairs.
struct ScanLookahead {
  Lookahead look;
  HuffmanAcPair pairs[1 << kHuffmanLookBits];
};

void BuildScanLookahead(const JpgHuffmanTable& t, int32_t longest, bool ac, ScanLookahead* out) {
  BuildLookahead(t, longest, ac, out->look);
  if (ac) BuildHuffmanAcPairs(out->look, out->pairs);
}

struct KeptLookahead {
  JpgHuffmanTable table;
  int32_t bound;
  bool ac, valid;
  uint64_t stamp;  // changes with every rebuild
  ScanLookahead built;
};
KeptLookahead KeptLookaheads[4];
uint64_t LookaheadStamps = 0;

const KeptLookahead& OwnLookahead(int32_t index, const JpgHuffmanTable& t, int32_t bound, bool ac) {
  KeptLookahead& kept = KeptLookaheads[index];
  if (!kept.valid || kept.bound != bound || kept.ac != ac || std::memcmp(&kept.table, &t, sizeof t) != 0) {
    kept.valid = false;
    BuildScanLookahead(t, bound, ac, &kept.built);
    kept.table = t;
    kept.bound = bound;
    kept.ac = ac;
    kept.stamp = ++LookaheadStamps;
    kept.valid = true;
  }
  return kept;
}

// The DC-and-end entries of each pair of a picture's own DC and AC tables (slots 0-1 and 2-3), kept
// while both look-aheads are the ones they were built from.
struct KeptDcEnd {
  uint64_t dcStamp = 0, acStamp = 0;
  HuffmanDcEndEntry entries[1 << kHuffmanLookBits];
};
KeptDcEnd KeptDcEnds[2][2];

const HuffmanDcEndEntry* OwnDcEnd(int32_t dcIndex, int32_t acIndex) {
  const KeptLookahead& dc = KeptLookaheads[dcIndex];
  const KeptLookahead& ac = KeptLookaheads[acIndex];
  KeptDcEnd& kept = KeptDcEnds[dcIndex][acIndex - 2];
  if (kept.dcStamp != dc.stamp || kept.acStamp != ac.stamp) {
    BuildHuffmanDcEndEntries(dc.built.look, ac.built.look, kept.entries);
    kept.dcStamp = dc.stamp;
    kept.acStamp = ac.stamp;
  }
  return kept.entries;
}

const HuffmanDcEndEntry* StdDcEnd(int32_t dcIndex, int32_t acIndex);

int32_t ScanWith(JpgDecodeState* s, const JpgHuffmanTable* const tables[4], const int32_t longest[4],
                 const ScanLookahead* cached) {
  JpgScanTables scan{};
  if (int32_t e = ReadScanHeader(s, tables, longest, &scan)) return e;
  s->markerLoaded = false;
  if (!s->bulkFill) return JpgDecodeMcusPlain(s, scan);
  // The look-ahead of the tables in use: the standard ones are built once, a picture's own ones when
  // they differ from the last picture's.
  for (uint32_t c = s->firstId; c < s->firstId + s->componentCount; ++c) {
    for (int cls = 0; cls < 2; ++cls) {
      const JpgHuffmanTable* t = cls == 0 ? scan.dc[c] : scan.ac[c];
      const int32_t index = static_cast<int32_t>(t - tables[0]);
      const int32_t bound = cls == 0 ? scan.dcLongest[c] : 16;
      const ScanLookahead* built = cached != nullptr ? &cached[index] : &OwnLookahead(index, *t, bound, cls == 1).built;
      (cls == 0 ? scan.dcWindow[c] : scan.acWindow[c]) = JpgWindowTable(*t, built->look, bound);
      if (cls == 1) scan.acPairs[c] = built->pairs;
    }
    const int32_t dcIndex = static_cast<int32_t>(scan.dc[c] - tables[0]);
    const int32_t acIndex = static_cast<int32_t>(scan.ac[c] - tables[0]);
    scan.dcEnd[c] = cached != nullptr ? StdDcEnd(dcIndex, acIndex) : OwnDcEnd(dcIndex, acIndex);
  }
  return JpgDecodeMcusFast(s, scan);
}

const ScanLookahead* StdLookahead() {
  static const ScanLookahead* const tables = [] {
    static ScanLookahead built[4];
    for (int i = 0; i < 4; ++i)
      BuildScanLookahead(StdJpgHuffmanTables[i], i < 2 ? StdJpgHuffmanLongest[i] : 16, i >= 2, &built[i]);
    return built;
  }();
  return tables;
}

const HuffmanDcEndEntry* StdDcEnd(int32_t dcIndex, int32_t acIndex) {
  using Entries = HuffmanDcEndEntry[2][2][1 << kHuffmanLookBits];
  static const Entries& entries = []() -> const Entries& {
    static Entries built;
    const ScanLookahead* look = StdLookahead();
    for (int dc = 0; dc < 2; ++dc)
      for (int ac = 0; ac < 2; ++ac) BuildHuffmanDcEndEntries(look[dc].look, look[2 + ac].look, built[dc][ac]);
    return built;
  }();
  return entries[dcIndex][acIndex - 2];
}

}  // namespace

int32_t DecodeJpgScan(JpgDecodeState* s) {
  const JpgHuffmanTable* const tables[4] = {&s->huff[0], &s->huff[1], &s->huff[2], &s->huff[3]};
  const int32_t longest[4] = {s->maxCodeLength[0], s->maxCodeLength[1], s->maxCodeLength[2], s->maxCodeLength[3]};
  return ScanWith(s, tables, longest, nullptr);
}

int32_t DecodeJpgScanDefaultTables(JpgDecodeState* s) {
  const JpgHuffmanTable* const tables[4] = {&StdJpgHuffmanTables[0], &StdJpgHuffmanTables[1], &StdJpgHuffmanTables[2],
                                            &StdJpgHuffmanTables[3]};
  return ScanWith(s, tables, StdJpgHuffmanLongest, StdLookahead());
}

}  // namespace norvex
