#include "codec/color/jpeg/jpeg_scan.h"

#include <cstring>

#include "codec/color/jpeg/jpeg_scan_internal.h"

namespace norvex {

namespace {
inline int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }
}  // namespace

void BuildJpgFastTable(const JpgHuffmanTable& t, int32_t bound, bool dc, JpgFastTable* fast) {
  constexpr int32_t L = kJpgLookBits;
  for (uint32_t p = 0; p < (1u << L); ++p) {
    JpgFastEntry e{};
    // The plain reader's search on these L bits: 8-bit look-ahead, then one bit at a time.
    const uint32_t p8 = p >> (L - 8);
    int32_t length = t.lookNbits[p8];
    uint32_t symbol = t.lookSym[p8];
    if (length == 0) {
      int32_t code = static_cast<int32_t>(p8), l = 8;
      while (code > t.maxcode[l]) {
        if (l >= bound || l >= L) {
          l = 0;
          break;
        }
        code = code * 2 + static_cast<int32_t>((p >> (L - 1 - l)) & 1);
        ++l;
      }
      if (l != 0) {
        length = l;
        symbol = t.huffval[(t.valoffset[l] + code) & 0xFF];
      }
    }
    if (length != 0) {
      e.codeBits = static_cast<uint8_t>(length);
      e.symbol = static_cast<uint8_t>(symbol);
      // A DC symbol is a size (above 11 it is refused by the decoder); an AC symbol is run and size.
      const int32_t size = static_cast<int32_t>(dc ? symbol : symbol & 15);
      if (size > 11) {
      } else if (size == 0) {
        e.bits = static_cast<uint8_t>(length);
      } else if (length + size <= L) {
        int32_t v = static_cast<int32_t>((p >> (L - length - size)) & ((1u << size) - 1));
        if (v <= ExtendMask[size - 1]) v -= ExtendMask[size];
        e.value = static_cast<int16_t>(v);
        e.bits = static_cast<uint8_t>(length + size);
      }
    }
    fast->entry[p] = e;
  }
}

int32_t JpgFlatBlockValue(int32_t dc) {
  // Column 0 of the column pass, then every row, reduce to one product each.
  const int64_t column = Wrap(Wrap(4 * int64_t{dc}) * int64_t{362}) >> 9;
  const int64_t v = Wrap(Wrap(column) * int64_t{362}) >> 9;
  return Wrap(v < 0 ? v - 8 : v + 8) / 16 + 128;
}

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

int32_t ScanWith(JpgDecodeState* s, const JpgHuffmanTable* const tables[4], const int32_t longest[4],
                 const JpgFastTable* const* cached) {
  JpgScanTables scan{};
  if (int32_t e = ReadScanHeader(s, tables, longest, &scan)) return e;
  s->markerLoaded = false;
  if (!s->bulkFill) return JpgDecodeMcus<false>(s, scan);
  // The look-ahead of the tables in use: the standard ones are built once, a file's per scan.
  JpgFastTable own[4];
  const JpgFastTable* fast[4] = {};
  for (uint32_t c = s->firstId; c < s->firstId + s->componentCount; ++c) {
    for (int cls = 0; cls < 2; ++cls) {
      const JpgHuffmanTable* t = cls == 0 ? scan.dc[c] : scan.ac[c];
      const int32_t index = static_cast<int32_t>(t - tables[0]);
      if (fast[index] == nullptr) {
        if (cached != nullptr) {
          fast[index] = cached[index];
        } else {
          BuildJpgFastTable(*t, cls == 0 ? scan.dcLongest[c] : 16, cls == 0, &own[index]);
          fast[index] = &own[index];
        }
      }
      (cls == 0 ? scan.dcFast[c] : scan.acFast[c]) = fast[index];
    }
  }
  return JpgDecodeMcus<true>(s, scan);
}

const JpgFastTable* const* StdFastTables() {
  static const auto* const tables = [] {
    static JpgFastTable built[4];
    for (int i = 0; i < 4; ++i) {
      BuildJpgFastTable(StdJpgHuffmanTables[i], i < 2 ? StdJpgHuffmanLongest[i] : 16, i < 2, &built[i]);
    }
    static const JpgFastTable* pointers[4] = {&built[0], &built[1], &built[2], &built[3]};
    return pointers;
  }();
  return tables;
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
  return ScanWith(s, tables, StdJpgHuffmanLongest, StdFastTables());
}

}  // namespace norvex
