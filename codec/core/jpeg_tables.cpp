#include "codec/core/jpeg_tables.h"

namespace norvex {

namespace {

// Number of values of a table, or -1 when it has none, more than the record holds, or when its counts
// over-subscribe a length (a code of length l would reach 2^l and overrun the look-ahead tables).
constexpr int CountCodes(const uint8_t counts[16]) {
  int total = 0;
  uint32_t next = 0;  // first free code of the current length
  for (int l = 1; l <= 16; ++l) {
    next += counts[l - 1];
    total += counts[l - 1];
    if (next > (1u << l)) return -1;
    next <<= 1;
  }
  return total == 0 || total > 256 ? -1 : total;
}

// The canonical derivation with an 8-bit look-ahead; counts already checked by CountCodes.
constexpr void FillTable(const uint8_t counts[16], const uint8_t* huffval, int total, JpgHuffmanTable& t,
                         int32_t& longest) {
  t = JpgHuffmanTable{};
  for (int l = 1; l <= 16; ++l) t.bits[l] = counts[l - 1];
  for (int k = 0; k < total; ++k) t.huffval[k] = huffval[k];

  uint8_t sizes[257]{};  // code length of each value in code order, then a 0 terminator
  int n = 0;
  for (int l = 1; l <= 16; ++l)
    for (int c = 0; c < counts[l - 1]; ++c) sizes[n++] = static_cast<uint8_t>(l);

  int32_t codes[256]{};
  int32_t code = 0;
  int si = sizes[0];
  for (int k = 0; sizes[k] != 0;) {
    while (sizes[k] == si) codes[k++] = code++;
    code <<= 1;
    ++si;
  }

  int p = 0;
  for (int l = 1; l <= 16; ++l) {
    if (t.bits[l] == 0) {
      t.maxcode[l] = -1;
      continue;
    }
    t.valoffset[l] = p - codes[p];
    p += t.bits[l];
    t.maxcode[l] = codes[p - 1];
  }
  t.maxcode[17] = 65535;

  for (int k = 0; k < total && sizes[k] <= 8; ++k) {
    const int span = 1 << (8 - sizes[k]);
    const int first = codes[k] * span;
    for (int i = first; i < first + span; ++i) {
      t.lookNbits[i] = sizes[k];
      t.lookSym[i] = t.huffval[k];
    }
  }
  longest = sizes[total - 1];
}

struct DerivedStd {
  JpgHuffmanTable table;
  int32_t longest;
};

constexpr DerivedStd DeriveStd(int id) {
  const StdHuffmanDef& s = kStdHuffmanDefs[id];
  DerivedStd d{};
  FillTable(s.counts, s.values, CountCodes(s.counts), d.table, d.longest);
  return d;
}

constexpr DerivedStd kDerivedStd[4] = {DeriveStd(0), DeriveStd(1), DeriveStd(2), DeriveStd(3)};

}  // namespace

int DeriveJpgHuffmanTable(const uint8_t counts[16], const uint8_t* huffval, JpgHuffmanTable* table, int32_t* longest) {
  const int total = CountCodes(counts);
  if (total < 0) return 0;
  FillTable(counts, huffval, total, *table, *longest);
  return 1;
}

constexpr JpgHuffmanTable StdJpgHuffmanTables[4] = {kDerivedStd[0].table, kDerivedStd[1].table, kDerivedStd[2].table,
                                                    kDerivedStd[3].table};
constexpr int32_t StdJpgHuffmanLongest[4] = {kDerivedStd[0].longest, kDerivedStd[1].longest, kDerivedStd[2].longest,
                                             kDerivedStd[3].longest};

int32_t HuffmanMaxCodeLength[2][2] = {};

}  // namespace norvex
