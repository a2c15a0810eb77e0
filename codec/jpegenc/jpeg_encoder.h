// The JPEG encoder's per-call state and its internal entry with a bounded output.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/jpegenc/bit_writer.h"
#include "codec/jpegenc/forward_dct.h"

namespace norvex::jpegenc {

// Input layouts of JPEG_Encode.
enum JpegInputFormat : uint32_t {
  kFormatI420 = 0,
  kFormatYV12 = 1,
  kFormatUYVY = 2,
  kFormatYUY2 = 3,
  kFormatRgb555 = 4,  // bottom-up, little-endian words
  kFormatBgr24 = 5,   // bottom-up
  kFormatGrey = 7,
  kFormatPlanar422 = 8,
  kFormatPlanar444 = 9,
};

struct JPEGEncoderState {
  uint32_t width = 0, height = 0;  // padded to whole MCUs
  uint32_t format = 0;
  int32_t dcSelector[4] = {};
  int32_t acSelector[4] = {};
  int32_t blockComponent[8] = {};
  uint8_t quant[2][64] = {};       // luminance, chrominance; zig-zag order as in DQT
  QuantDivisors divisors[2] = {};  // the same tables in natural order, for the quantiser
  uint8_t componentCount = 0;
  uint8_t hSampling[4] = {};
  uint8_t vSampling[4] = {};
  uint8_t* input = nullptr;  // the caller's picture (unpadded; bitmap input is flipped in place)
  int32_t dcPredictor[3] = {};
  alignas(32) int32_t block[8][64] = {};
  BitWriter writer;
  uint32_t unpaddedWidth = 0, unpaddedHeight = 0;
};

// The checks made before anything is touched: 0 when the call may go on, else -1.
int32_t CheckEncodeArguments(uint32_t format, uint32_t width, uint32_t height, int32_t qualityIndex);

// Padded size of a dimension for a format: a multiple of 8 (formats 7, 9) or 16.
uint64_t PaddedDimension(uint32_t format, uint32_t n);

// Bytes of a picture of the format at w x h as the caller passes it.
uint64_t InputSize(uint32_t format, uint32_t width, uint32_t height);

// The capacity JPEG_Encode passes for a picture: the longest stream it can give, plus one byte.
uint64_t EncodeCapacity(uint32_t format, uint32_t width, uint32_t height);

// JPEG_Encode with the room at out given: -1 when the arguments are refused, a buffer cannot be had,
// or the stream would not fit in capacity bytes (nothing is written at out + capacity or beyond).
int64_t EncodeJpegBounded(uint32_t format, uint8_t* out, size_t capacity, uint8_t* in, uint32_t width, uint32_t height,
                          int32_t qualityIndex);

// Takes the two tables (natural order, entries 1..255) into state.quant in zig-zag order.
void SetQuantisation(JPEGEncoderState& state, const uint8_t* luminance, const uint8_t* chrominance);

// Codes one block of quantised coefficients (natural order; nonzero: bit k set for each non-zero AC
// coefficient at zig-zag position k) with Huffman set 0 or 1.
void EncodeBlock(BitWriter& w, const int32_t natural[64], uint64_t nonzero, int32_t& predictor, int set);
uint64_t NonzeroAc(const int32_t natural[64]);

// Codes the blocks of one MCU from state.block.
void EncodeMCU(JPEGEncoderState& state);

// Replaces v by its value bits and returns its size category (0 for 0, 11 for 1024..2047).
int32_t MagnitudeCategory(int32_t& v);

// Codes every MCU of the state's input, padding its edges as it reads them and converting RGB input
// one MCU row at a time; false when the converter's buffer cannot be had.
bool EncodeScan(JPEGEncoderState& state);

// Top-down BGR24 / RGB555 picture of state.width x state.height into I420 at out.
void Rgb24ToI420(const JPEGEncoderState& state, const uint8_t* in, uint8_t* out);
void Rgb555ToI420(const JPEGEncoderState& state, const uint8_t* in, uint8_t* out);

}  // namespace norvex::jpegenc
