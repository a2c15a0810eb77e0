// Entropy decoding of camera frames: the Huffman decoding tables, the bit reader over a frame's
// payload and the decoding of one block's DC difference and AC coefficients. Internal to the library.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/camera/frame/decoder_record.h"
#include "codec/core/huffman_fast.h"
#include "codec/core/jpeg_tables.h"

namespace norvex {

// Results of the block decoding and of the frame decoder's end check.
enum QJPGResult : int {
  kQJPGOk = 0,
  kQJPGBadDcCode = 3,
  kQJPGBadAcCode = 4,
  kQJPGBadMarker = 5,     // the data ended in a marker other than D9
  kQJPGBadMode = 9,       // frame mode or output format not supported
  kQJPGOutOfData = 11,    // the reader went past the end of the payload
  kQJPGNoEndMarker = 13,  // no FF D9 right after the last MCU
  kQJPGDcOnly = 15,       // DecodeAC: the block ended right after its DC coefficient
};

// Decoding form of one Huffman table; bits and huffval point into StdHuffmanBits8 / StdHuffmanVal8.
struct HuffmanDecodeTable {
  const uint8_t* bits;     // entry l = number of codes of length l
  const uint8_t* huffval;  // symbols in code order
  uint8_t lookNbits[256];  // length (1..8) of the code the next 8 bits begin with, or 0
  uint8_t lookSym[256];    // its symbol
  int32_t valoffset[17];
  int32_t maxcode[18];  // largest code of each length, -1 when none, 65535 at 17
};

// DC 0, DC 1, AC 0, AC 1 (the StdHuffmanId order); built at load, read-only afterwards.
extern HuffmanDecodeTable FrameHuffmanTables[4];
inline const HuffmanDecodeTable& FrameDcTable(uint32_t tableId) { return FrameHuffmanTables[tableId]; }
inline const HuffmanDecodeTable& FrameAcTable(uint32_t tableId) { return FrameHuffmanTables[2 + tableId]; }

// The look-ahead of each of FrameHuffmanTables for the fast reader of the block decoders, in the same
// order; built with them.
extern HuffmanLookEntry FrameFastTables[4][1 << kHuffmanLookBits];

// The pairs of AC 0 and AC 1; built with FrameFastTables.
extern HuffmanAcPair FrameAcPairs[2][1 << kHuffmanLookBits];

// The DC look-ahead of the fast reader with the AC table's end of block (see HuffmanDcEndEntry).
using FrameDcEntry = HuffmanDcEndEntry;

// DC 0 with AC 0, DC 1 with AC 1; built with FrameFastTables.
extern FrameDcEntry FrameDcEntries[2][1 << kHuffmanLookBits];

// Builds FrameHuffmanTables, FrameFastTables, FrameAcPairs and FrameDcEntries and writes HuffmanMaxCodeLength (9, 11,
// 16, 16). Returns 0.
int BuildHuffmanTables();

// Starts the reader on a payload: the first byte is taken as data whatever its value (none when the
// payload is empty), 8 bits held, markerSeen clear.
void PrimeBitReader(QJPGDecoder* decoder, const uint8_t* payload, size_t payloadLength);

// Appends one byte to the bit buffer (a stuffed 00 after FF is dropped; a marker puts both of its
// bytes in and ends the data). Bytes at or beyond the end are supplied as 0 and still counted.
inline void RefillBitBuffer(QJPGDecoder* d) {
  const auto fetch = [d]() -> uint32_t {
    const uint32_t b = d->readPosition < d->endPosition ? d->payload[d->readPosition] : 0;
    ++d->readPosition;
    return b;
  };
  const uint32_t b = fetch();
  d->bitBuffer = (d->bitBuffer << 8) | b;
  d->bitCount += 8;
  if (b == 0xFF) {
    const uint32_t c = fetch();
    if (c != 0) {
      d->bitBuffer = (d->bitBuffer << 8) | c;
      d->bitCount += 8;
      d->markerSeen = 1;
      d->readPosition = d->endPosition;
    }
  }
}

// Takes n (1..bitCount) bits, most significant first.
inline uint32_t TakeBits(QJPGDecoder* d, int32_t n) {
  const uint32_t v = d->bitBuffer >> (d->bitCount - n);
  d->bitCount -= n;
  d->bitBuffer &= static_cast<uint32_t>(BitMask[d->bitCount]);
  return v;
}

// True once the reader has fetched beyond the end of the payload.
inline bool ReaderPastEnd(const QJPGDecoder* d) { return d->readPosition > d->endPosition; }

// Decodes one DC difference with the given DC table (id 0 or 1), adds it to predictor[component]
// (0..3) and stores the predictor as coefficient 0. Returns 0, 3 (bad code) or 11 (past the end).
int DecodeDC(QJPGDecoder* decoder, const HuffmanDecodeTable& table, uint32_t tableId, uint32_t component);

// Decodes a block's AC coefficients into decoder->coefficients (natural order; positions not coded
// are left as they are) and sets lastZigzag. Returns 0, 4 (bad code, or a run past position 63 with
// a non-zero size), 11 (past the end) or 15 (DC-only block).
int DecodeAC(QJPGDecoder* decoder, const HuffmanDecodeTable& table, uint32_t tableId);

}  // namespace norvex
