/*
 * Holds the process-wide stream cursor and the byte-level side of the bit reader: priming,
 * alignment, the two marker searches, and the mapping from marker codes to segment kinds. Both
 * searches first drop the bits of any partly read byte.
 */
#include "codec/camera/still/segment_decoder.h"

namespace norvex::still {

StreamCursor Cursor{nullptr, 0, 0};

void SetCursor(const uint8_t* source, uint64_t length) { Cursor = StreamCursor{source, 0, length}; }

void PrimeBits(PipelineContext* c) {
  c->bitBuffer = FetchByte();
  c->bitCount = 8;
}

void AlignBits(PipelineContext* c) {
  // With bitCount 13, the 5 partial bits are dropped, leaving 8 whole bits.
  c->bitCount &= ~7;
  c->bitBuffer &= LowBits(c->bitCount);
}

int32_t FindMarker(PipelineContext* c) {
  AlignBits(c);
  uint32_t b = TakeByte(c);
  while (b != 0xFF) {
    // Bytes past the end read as 0, so this check is what stops the search on a stream with no
    // further FF.
    if (Cursor.position >= Cursor.end) return -1;
    b = TakeByte(c);
  }
  while (b == 0xFF) b = TakeByte(c);
  return static_cast<int32_t>(b);
}

int32_t FindMarkerStrict(PipelineContext* c) {
  AlignBits(c);
  if (TakeByte(c) != 0xFF) return -1;
  const uint32_t code = TakeByte(c);
  return code == 0xFF ? -1 : static_cast<int32_t>(code);
}

MarkerMeaning MarkerCode(int32_t code) {
  const int32_t digit = code & 0x0F;
  switch (code & 0xF0) {
    case 0xC0:
      if (digit > 5) break;
      // Digit 4 selects quantisation set 2, and digit 0 leaves the current set unchanged.
      return {kKindC, digit == 0 ? -1 : digit == 4 ? 2 : digit};
    case 0xD0:
    case 0xE0:
      if (digit > 5) break;
      return {kKindD, digit == 0 ? -1 : digit};
    default:
      break;
  }
  return {kKindNone, -1};
}

}  // namespace norvex::still
