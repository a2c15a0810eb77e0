/*
 * Builds the luminance DC and AC Huffman decoders into the context, then decodes one block's DC
 * difference and AC coefficients from the shared bit reader. DecodeSymbol first tries the 8-bit
 * look-ahead table and falls back to extending the code one bit at a time against maxcode.
 * ReceiveExtend turns magnitude bits into a signed value. BuildHuffmanDecoders must run before any
 * decode, because both decode paths read only entry 0 of the context's decoders.
 */
#include "codec/camera/still/segment_decoder.h"
#include "codec/core/jpeg_tables.h"

namespace norvex::still {

namespace {

void BuildDecoder(int id, HuffmanDecodeTable* t, uint16_t* longest) {
  t->bits = StdHuffmanBits8[id];
  t->huffval = StdHuffmanVal8[id];
  JpgHuffmanTable derived;
  int32_t length = 0;
  // The derivation reads the code counts from the second entry of bits onward. Its length output
  // becomes the decoder's longest code length, which caps the slow path.
  DeriveJpgHuffmanTable(t->bits + 1, t->huffval, &derived, &length);
  for (int p = 0; p < 256; ++p) {
    t->lookNbits[p] = derived.lookNbits[p];
    t->lookSym[p] = derived.lookSym[p];
  }
  for (int l = 0; l < 17; ++l) t->valoffset[l] = derived.valoffset[l];
  for (int l = 0; l < 18; ++l) t->maxcode[l] = derived.maxcode[l];
  *longest = static_cast<uint16_t>(length);
}

// One Huffman symbol: the 8-bit look-ahead, else the code extended bit by bit up to the longest length.
bool DecodeSymbol(PipelineContext* c, const HuffmanDecodeTable& t, int32_t longest, uint32_t* symbol) {
  if (c->bitCount < 8) RefillBits(c);
  // Any refill adds at least 8 bits, so the top 8 held bits always exist here and p stays within
  // 0..255.
  const uint32_t p = c->bitBuffer >> (c->bitCount - 8);
  if (const int32_t n = t.lookNbits[p]; n > 0) {
    TakeBits(c, n);
    *symbol = t.lookSym[p];
    return true;
  }
  // The look-ahead table has no entry for codes longer than 8 bits, so the slow path starts from
  // those 8 bits as a length-8 prefix.
  int32_t code = static_cast<int32_t>(TakeBits(c, 8));
  int32_t l = 8;
  while (code > t.maxcode[l] && l < longest) {
    if (c->bitCount == 0) RefillBits(c);
    code = 2 * code + static_cast<int32_t>(TakeBits(c, 1));
    ++l;
  }
  // A code that is still above maxcode at the longest length matches no symbol.
  if (code > t.maxcode[l]) return false;
  *symbol = t.huffval[t.valoffset[l] + code];
  return true;
}

// s magnitude bits with EXTEND applied.
int32_t ReceiveExtend(PipelineContext* c, uint32_t s) {
  if (s == 0) return 0;
  while (c->bitCount < static_cast<int32_t>(s)) RefillBits(c);
  const int32_t v = static_cast<int32_t>(TakeBits(c, static_cast<int32_t>(s)));
  // By the EXTEND rule, s = 3 maps the bits 010 (2) to -5, and 110 (6) stays 6.
  return v <= ExtendMask[s - 1] ? v - ExtendMask[s] : v;
}

}  // namespace

void BuildHuffmanDecoders(PipelineContext* c) {
  BuildDecoder(kStdDcLuma, &c->dcDecoder[0], &c->dcMaxLength[0]);
  BuildDecoder(kStdAcLuma, &c->acDecoder[0], &c->acMaxLength[0]);
}

int DecodeSegmentDC(PipelineContext* c, uint32_t component) {
  uint32_t s;
  // A failed symbol is reported as 11 once the stream is overrun, and as 3 otherwise.
  if (!DecodeSymbol(c, c->dcDecoder[0], c->dcMaxLength[0], &s)) return PastEnd() ? 11 : 3;
  const int32_t v = ReceiveExtend(c, s);
  // Wrapping addition: corrupt data may push the predictor anywhere.
  c->dcPredictor[component] =
      static_cast<int32_t>(static_cast<uint32_t>(c->dcPredictor[component]) + static_cast<uint32_t>(v));
  c->coefficients[0] = c->dcPredictor[component];
  return PastEnd() ? 11 : 0;
}

int DecodeSegmentAC(PipelineContext* c) {
  const auto bad = [] { return Cursor.position < Cursor.end ? 4 : 11; };
  int32_t k = 1;
  while (k < 64) {
    uint32_t rs;
    if (!DecodeSymbol(c, c->acDecoder[0], c->acMaxLength[0], &rs)) return bad();
    // r is the run of zero coefficients to skip; s is the magnitude size.
    const uint32_t r = rs >> 4, s = rs & 15;
    if (s == 0) {
      // End of block: coefficients not reached keep whatever they held before.
      if (r == 0) return 0;
      k += 16;  // ZRL; one past 63 ends the block
      continue;
    }
    // With k = 1 and rs = 0x32, k becomes 4, coefficient ZigzagOrder[4] takes 2 extended bits, and
    // k moves on to 5.
    k += static_cast<int32_t>(r);
    if (k > 63) return bad();  // a coefficient beyond the block
    c->coefficients[ZigzagOrder[k]] = ReceiveExtend(c, s);
    ++k;
  }
  return PastEnd() ? 11 : 0;
}

}  // namespace norvex::still
