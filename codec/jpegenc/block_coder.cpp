// EncodeMCU: forward DCT, zig-zag order, quantisation and Huffman coding of the blocks of one MCU.
#include "codec/core/jpeg_tables.h"
#include "codec/jpegenc/forward_dct.h"
#include "codec/jpegenc/jpeg_encoder.h"

namespace norvex::jpegenc {

int32_t MagnitudeCategory(int32_t& v) {
  const uint32_t magnitude = static_cast<uint32_t>(v < 0 ? -v : v);
  const int32_t size = magnitude == 0 ? 0 : 32 - __builtin_clz(magnitude);
  if (v < 0) v = static_cast<int32_t>(static_cast<uint32_t>(v - 1) & ((1u << size) - 1u));
  return size;
}

namespace {

// (|v| + q / 2) / q with the sign of v, through the reciprocal of q (exact for |v| < 2^15).
inline int32_t Quantise(int32_t v, uint32_t q, uint64_t reciprocal) {
  const uint64_t n = static_cast<uint32_t>(v < 0 ? -v : v) + q / 2;
  const int32_t m = static_cast<int32_t>((n * reciprocal) >> 32);
  return v < 0 ? -m : m;
}

}  // namespace

void EncodeBlock(BitWriter& w, const int32_t z[64], int32_t& predictor, int set) {
  const uint16_t* dcCode = StdHuffmanCode[set == 0 ? kStdDcLuma : kStdDcChroma];
  const int32_t* dcSize = StdHuffmanSize[set == 0 ? kStdDcLuma : kStdDcChroma];
  const uint16_t* acCode = StdHuffmanCode[set == 0 ? kStdAcLuma : kStdAcChroma];
  const int32_t* acSize = StdHuffmanSize[set == 0 ? kStdAcLuma : kStdAcChroma];

  int32_t diff = z[0] - predictor;
  predictor = z[0];
  int32_t s = MagnitudeCategory(diff);
  PutBits(w, dcCode[s], dcSize[s]);
  PutBits(w, static_cast<uint32_t>(diff), s);

  // Non-zero AC positions as bits; runs of 16 zeros before a value become ZRLs.
  uint64_t nonzero = 0;
  for (int i = 1; i < 64; ++i) nonzero |= static_cast<uint64_t>(z[i] != 0) << i;
  int last = 0;
  while (nonzero != 0) {
    const int k = __builtin_ctzll(nonzero);
    nonzero &= nonzero - 1;
    int run = k - last - 1;
    for (; run >= 16; run -= 16) PutBits(w, acCode[0xF0], acSize[0xF0]);
    int32_t v = z[k];
    s = MagnitudeCategory(v);
    const int symbol = run * 16 + s;
    PutBits(w, acCode[symbol], acSize[symbol]);
    PutBits(w, static_cast<uint32_t>(v), s);
    last = k;
  }
  if (last != 63) PutBits(w, acCode[0x00], acSize[0x00]);
}

void SetQuantisation(JPEGEncoderState& state, const uint8_t* luminance, const uint8_t* chrominance) {
  for (int i = 0; i < 64; ++i) {
    state.quant[0][i] = luminance[ZigzagOrder[i]];
    state.quant[1][i] = chrominance[ZigzagOrder[i]];
  }
  for (int t = 0; t < 2; ++t)
    for (int i = 0; i < 64; ++i) {
      const uint64_t q = state.quant[t][i];
      state.reciprocal[t][i] = ((uint64_t{1} << 32) + q - 1) / q;
    }
}

void EncodeMCU(JPEGEncoderState& state) {
  const int blocks =
      state.hSampling[0] * state.vSampling[0] +
      (state.componentCount == 3 ? state.hSampling[1] * state.vSampling[1] + state.hSampling[2] * state.vSampling[2]
                                 : 0);
  for (int k = 0; k < blocks; ++k) {
    const int c = state.blockComponent[k];
    const int set = c == 0 ? 0 : 1;
    alignas(32) int32_t coef[64];
    ForwardDct8x8(state.block[k], coef);
    int32_t z[64];
    const uint8_t* q = state.quant[set];
    const uint64_t* r = state.reciprocal[set];
    for (int i = 0; i < 64; ++i) z[i] = Quantise(coef[ZigzagOrder[i]], q[i], r[i]);
    EncodeBlock(state.writer, z, state.dcPredictor[c], set);
  }
}

}  // namespace norvex::jpegenc
