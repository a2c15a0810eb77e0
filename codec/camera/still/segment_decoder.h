// Segments of a still-image stream: the bit reader over the stream cursor, the marker search, the
// Huffman decoders and the four segment decoders, which share one skeleton over a table of layouts.
#pragma once

#include <cstdint>

#include "codec/camera/still/still_context.h"

namespace norvex::still {

// Segment decoder results besides the block results (3, 4, 11 for the mosaic, 1 for the others).
constexpr int kSegmentDone = 0;
constexpr int kSegmentRejected = -1;  // a size field differs from the request; nothing allocated
constexpr int kSegmentNoMemory = -2;  // the working buffer could not be taken; the stream ends

// Bit reader: a refill appends the next byte (FF 00 gives FF; FF and any other byte give both, as data).
// The byte at the read position, or 0 at and past the end; the position advances either way.
inline uint32_t FetchByte() {
  const uint32_t b = Cursor.position < Cursor.end ? Cursor.source[Cursor.position] : 0;
  ++Cursor.position;
  return b;
}
inline uint32_t LowBits(int32_t n) { return n >= 32 ? ~0u : (1u << n) - 1; }

inline void RefillBits(PipelineContext* c) {
  const uint32_t b = FetchByte();
  c->bitBuffer = (c->bitBuffer << 8) | b;
  c->bitCount += 8;
  if (b == 0xFF) {
    const uint32_t next = FetchByte();
    if (next != 0) {
      c->bitBuffer = (c->bitBuffer << 8) | next;
      c->bitCount += 8;
    }
  }
}
// Takes n (1..bitCount) bits, most significant first.
inline uint32_t TakeBits(PipelineContext* c, int32_t n) {
  const uint32_t v = c->bitBuffer >> (c->bitCount - n);
  c->bitCount -= n;
  c->bitBuffer &= LowBits(c->bitCount);
  return v;
}
// Refills first when fewer than 8 bits are held.
inline uint32_t TakeByte(PipelineContext* c) {
  if (c->bitCount < 8) RefillBits(c);
  return TakeBits(c, 8);
}
// Loads the first byte (8 bits held; 0 for an empty stream, which reads nothing).
void PrimeBits(PipelineContext* c);
void AlignBits(PipelineContext* c);
inline bool PastEnd() { return Cursor.position > Cursor.end; }

// The marker searches: the next marker code, or -1 when the stream ends. The lenient form skips
// bytes up to an FF and any fill FFs; the strict form wants FF right away and no second FF.
int32_t FindMarker(PipelineContext* c);
int32_t FindMarkerStrict(PipelineContext* c);

// Segment kinds and what a marker code selects: kind and the quantisation set (-1: unchanged).
enum SegmentKind : int { kKindNone = 0, kKindC, kKindD };
struct MarkerMeaning {
  SegmentKind kind;
  int32_t quantSet;
};
MarkerMeaning MarkerCode(int32_t code);

// The two decoders of the Annex K luminance tables (K.3 and K.5) and their longest code lengths.
void BuildHuffmanDecoders(PipelineContext* c);

// One DC difference into the component's predictor and coefficient 0: 0, 3 or 11.
int DecodeSegmentDC(PipelineContext* c, uint32_t component);
// The AC coefficients of a block into coefficients: 0, 4 or 11.
int DecodeSegmentAC(PipelineContext* c);

enum SegmentLayoutId : int { kLayoutMosaic = 0, kLayout420, kLayout422, kLayout444 };
// Bytes of the working buffer of a layout for a w x h picture.
uint64_t SegmentBufferSize(SegmentLayoutId layout, uint64_t width, uint64_t height);

// Reads the two size fields: 0 when both equal the request, else -1 (the width is not read after a
// height that differs).
int ReadSegmentSize(PipelineContext* c);
// Decodes the rest of a segment whose sizes were read into a fresh working buffer (filled with 128
// first): 0, -2, or the layout's result on a bad block.
int DecodeSegmentBody(PipelineContext* c, SegmentLayoutId layout);
// The same with the byte-at-a-time reader for every block: the reference of DecodeSegmentBody, which
// reads through the fast window and leaves the same buffer, result and reader state.
int DecodeSegmentBodyPlain(PipelineContext* c, SegmentLayoutId layout);
// ReadSegmentSize, then DecodeSegmentBody.
int DecodeSegment(PipelineContext* c, SegmentLayoutId layout);

int DecodeMosaicSegment(PipelineContext* c);
int DecodeYuv420Segment(PipelineContext* c);
int DecodeYuv422Segment(PipelineContext* c);
int DecodeYuv444Segment(PipelineContext* c);

// Releases the working buffer, if any.
void ReleaseWorkBuffer(PipelineContext* c);

}  // namespace norvex::still
