// EncodeMCU: forward DCT, quantisation and Huffman coding in zig-zag order of the blocks of one MCU.
#include "codec/core/jpeg_tables.h"
#include "codec/jpegenc/encoder_kernels.h"
#include "codec/jpegenc/encoder_tables.h"
#include "codec/jpegenc/forward_dct.h"
#include "codec/jpegenc/jpeg_encoder.h"

namespace norvex::jpegenc {

namespace {

// Without branches on the sign: m is -1 for negative v, so |v| = (v ^ m) - m and the value bits of a
// negative v are the low bits of v - 1.
inline int32_t Category(int32_t& v) {
  const int32_t m = v >> 31;
  const uint32_t magnitude = static_cast<uint32_t>((v ^ m) - m);
  const int32_t size = magnitude == 0 ? 0 : 32 - __builtin_clz(magnitude);
  v = static_cast<int32_t>(static_cast<uint32_t>(v + m) & ((1u << size) - 1u));
  return size;
}

// EncodeBlock with the writer's pending bits in acc and free, which the MCU loop keeps in registers
// from block to block.
// The coefficients in natural order, or in column order with `order` ColumnZigzag.
__attribute__((always_inline)) inline void CodeBlock(BitWriter& w, uint64_t& acc, int32_t& free,
                                                     const int32_t coefficients[64], const int32_t* order,
                                                     uint64_t nonzero, int32_t& predictor, int set) {
  const uint32_t* const dc = kEncoderHuffman[set].dc;
  const uint32_t* const ac = kEncoderHuffman[set].ac;
  const auto put = [&](uint32_t e) { PutBitsTo(w, acc, free, e >> 5, static_cast<int32_t>(e & 31)); };

  const uint32_t t = ValueCategory[coefficients[0] - predictor];
  predictor = coefficients[0];
  put(dc[t & 31] | (t & ~31u));

  // Runs of 16 zeros before a value become ZRLs. Bit i of m stands for the position of o + i.
  const int32_t* o = order + 1;
  uint64_t m = nonzero >> 1;
  while (m != 0) {
    int run = __builtin_ctzll(m);
    o += run;
    m = (m >> run) >> 1;
    const uint32_t v = ValueCategory[coefficients[*o++]];
    for (; run >= 16; run -= 16) put(ac[0xF0]);
    put(ac[run * 16 + (v & 31)] | (v & ~31u));
  }
  if (o != order + 64) put(ac[0x00]);
}

}  // namespace

int32_t MagnitudeCategory(int32_t& v) { return Category(v); }

uint64_t NonzeroAc(const int32_t natural[64]) {
  uint64_t nonzero = 0;
  for (int k = 1; k < 64; ++k) nonzero |= static_cast<uint64_t>(natural[ZigzagOrder[k]] != 0) << k;
  return nonzero;
}

void EncodeBlock(BitWriter& w, const int32_t natural[64], uint64_t nonzero, int32_t& predictor, int set) {
  uint64_t acc = w.acc;
  int32_t free = w.free;
  CodeBlock(w, acc, free, natural, ZigzagOrder, nonzero, predictor, set);
  w.acc = acc;
  w.free = free;
}

void SetQuantisation(JPEGEncoderState& state, const uint8_t* luminance, const uint8_t* chrominance) {
  for (int i = 0; i < 64; ++i) {
    state.quant[0][i] = luminance[ZigzagOrder[i]];
    state.quant[1][i] = chrominance[ZigzagOrder[i]];
  }
  SetQuantDivisors(state.divisors[0], luminance);
  SetQuantDivisors(state.divisors[1], chrominance);
}

void EncodeMCU(JPEGEncoderState& state) {
  const int blocks =
      state.hSampling[0] * state.vSampling[0] +
      (state.componentCount == 3 ? state.hSampling[1] * state.vSampling[1] + state.hSampling[2] * state.vSampling[2]
                                 : 0);
  const auto forwardDctQuantise = JpegEncoderDsp.forwardDctQuantise;
  BitWriter& w = state.writer;
  uint64_t acc = w.acc;
  int32_t free = w.free;
  for (int k = 0; k < blocks; ++k) {
    const int c = state.blockComponent[k];
    const int set = c == 0 ? 0 : 1;
    alignas(32) int32_t q[64];
    const uint64_t nonzero = forwardDctQuantise(state.block[k], state.divisors[set], q);
    CodeBlock(w, acc, free, q, ColumnZigzag, nonzero, state.dcPredictor[c], set);
  }
  w.acc = acc;
  w.free = free;
}

}  // namespace norvex::jpegenc
