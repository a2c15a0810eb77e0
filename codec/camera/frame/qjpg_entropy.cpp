#include "codec/camera/frame/qjpg_entropy.h"

namespace norvex {

HuffmanDecodeTable FrameHuffmanTables[4];
HuffmanLookEntry FrameFastTables[4][1 << kHuffmanLookBits];
HuffmanAcPair FrameAcPairs[2][1 << kHuffmanLookBits];
FrameDcEntry FrameDcEntries[2][1 << kHuffmanLookBits];

int BuildHuffmanTables() {
  // Order DC 0, AC 0, DC 1, AC 1, each derived from the byte layout of the Annex K tables.
  static constexpr int kOrder[4] = {kStdDcLuma, kStdAcLuma, kStdDcChroma, kStdAcChroma};
  for (const int id : kOrder) {
    HuffmanDecodeTable& t = FrameHuffmanTables[id];
    t.bits = StdHuffmanBits8[id];
    t.huffval = StdHuffmanVal8[id];
    JpgHuffmanTable derived;
    int32_t longest = 0;
    DeriveJpgHuffmanTable(t.bits + 1, t.huffval, &derived, &longest);
    for (int p = 0; p < 256; ++p) {
      t.lookNbits[p] = derived.lookNbits[p];
      t.lookSym[p] = derived.lookSym[p];
    }
    for (int l = 0; l < 17; ++l) t.valoffset[l] = derived.valoffset[l];
    for (int l = 0; l < 18; ++l) t.maxcode[l] = derived.maxcode[l];
    HuffmanMaxCodeLength[id >= kStdAcLuma ? 1 : 0][id & 1] = longest;
    BuildHuffmanLookahead({t.lookNbits, t.lookSym, t.huffval, t.valoffset, t.maxcode}, longest, id >= kStdAcLuma,
                          FrameFastTables[id]);
    if (id >= kStdAcLuma) BuildHuffmanAcPairs(FrameFastTables[id], FrameAcPairs[id - kStdAcLuma]);
  }
  for (int t = 0; t < 2; ++t)
    BuildHuffmanDcEndEntries(FrameFastTables[t], FrameFastTables[kStdAcLuma + t], FrameDcEntries[t]);
  return 0;
}

void PrimeBitReader(QJPGDecoder* d, const uint8_t* payload, size_t payloadLength) {
  d->payload = payload;
  d->endPosition = payloadLength;
  d->bitBuffer = payloadLength > 0 ? payload[0] : 0;
  d->bitCount = 8;
  d->readPosition = 1;
  d->markerSeen = 0;
}

namespace {

// A code that did not match: the given error while more than R bytes (R = MCU rows) remain before the
// end, else the data is taken to have run out.
int BadCode(const QJPGDecoder* d, int error) {
  const int64_t remaining = static_cast<int64_t>(d->endPosition) - static_cast<int64_t>(d->readPosition);
  return remaining > static_cast<int64_t>(d->mcuRows) ? error : kQJPGOutOfData;
}

// Decodes one Huffman symbol; false when no code of up to `longest` bits matches.
bool DecodeSymbol(QJPGDecoder* d, const HuffmanDecodeTable& t, int32_t longest, uint32_t* symbol) {
  if (d->bitCount < 8) RefillBitBuffer(d);
  const uint32_t p = d->bitBuffer >> (d->bitCount - 8);
  const int32_t n = t.lookNbits[p];
  if (n > 0) {
    TakeBits(d, n);
    *symbol = t.lookSym[p];
    return true;
  }
  if (d->bitCount < 8) RefillBitBuffer(d);
  int32_t code = static_cast<int32_t>(TakeBits(d, 8));
  int32_t l = 8;
  while (code > t.maxcode[l]) {
    if (l >= longest) return false;
    if (d->bitCount == 0) RefillBitBuffer(d);
    code = 2 * code + static_cast<int32_t>(TakeBits(d, 1));
    ++l;
  }
  *symbol = t.huffval[t.valoffset[l] + code];
  return true;
}

// Reads s (0..11) magnitude bits and applies EXTEND.
int32_t ReceiveExtend(QJPGDecoder* d, uint32_t s) {
  if (s == 0) return 0;
  while (d->bitCount < static_cast<int32_t>(s)) RefillBitBuffer(d);
  const int32_t v = static_cast<int32_t>(TakeBits(d, static_cast<int32_t>(s)));
  return v <= ExtendMask[s - 1] ? v - ExtendMask[s] : v;
}

}  // namespace

int DecodeDC(QJPGDecoder* d, const HuffmanDecodeTable& table, uint32_t tableId, uint32_t component) {
  uint32_t s;
  if (!DecodeSymbol(d, table, HuffmanMaxCodeLength[0][tableId], &s)) return BadCode(d, kQJPGBadDcCode);
  const int32_t v = ReceiveExtend(d, s);
  // Wrapping 32-bit addition: a corrupt frame may push the predictor anywhere.
  d->predictor[component] =
      static_cast<int32_t>(static_cast<uint32_t>(d->predictor[component]) + static_cast<uint32_t>(v));
  d->coefficients[0] = d->predictor[component];
  return ReaderPastEnd(d) ? kQJPGOutOfData : kQJPGOk;
}

int DecodeAC(QJPGDecoder* d, const HuffmanDecodeTable& table, uint32_t tableId) {
  const int32_t longest = HuffmanMaxCodeLength[1][tableId];
  d->lastZigzag = 0;
  int k = 1;
  while (k < 64) {
    uint32_t rs;
    if (!DecodeSymbol(d, table, longest, &rs)) return BadCode(d, kQJPGBadAcCode);
    const uint32_t r = rs >> 4, s = rs & 15;
    if (s > 0) {
      k += static_cast<int>(r);
      if (k > 63) return BadCode(d, kQJPGBadAcCode);  // a coefficient beyond the block
      d->coefficients[ZigzagOrder[k]] = ReceiveExtend(d, s);
      d->lastZigzag = k;
      ++k;
    } else if (r == 0) {
      return k == 1 ? kQJPGDcOnly : kQJPGOk;  // end of block
    } else {
      k += 16;  // ZRL; other size-0 symbols are not in the tables and are taken alike
    }
  }
  return ReaderPastEnd(d) ? kQJPGOutOfData : kQJPGOk;
}

}  // namespace norvex
