// The bit writer, the picture and macroblock headers, the quantiser and the coefficient codes.
#pragma once

#include <cstdint>

#include "codec/h263/h263_encoder_state.h"

namespace norvex::h263 {

int32_t BitWriterInit(BitWriter& w, uint8_t* out, int32_t capacity);
void BitWriterPut(BitWriter& w, uint32_t value, int32_t bits);
int32_t BitWriterFlush(BitWriter& w);
void WriteCodeList(BitWriter& w, const VlcCode* codes, int32_t count);

void WritePictureHeader(H263EncoderState& s);
void WriteIntraMacroblockHeader(H263EncoderState& s, int32_t cbpc, int32_t cbpy);
void WriteInterMacroblockHeader(H263EncoderState& s, int32_t cbpc, int32_t cbpy);

// Codes of one run-level event: a table code with its sign bit, or the 22-bit escape.
void CodeCoefficientEvent(int32_t* code, int32_t* length, int32_t run, int32_t level);
void CodeLastCoefficientEvent(int32_t* code, int32_t* length, int32_t run, int32_t level);

// Quantises one forward-transform block (natural order), appends its codes and rewrites the block
// with the reconstruction input of the inverse transforms.
void QuantizeBlock(int32_t* coef, VlcCode* codes, int32_t* count, int32_t intra, int32_t qp, int32_t* mask,
                   int32_t* coded);

// MVD index 0..63 of a vector difference in half-pels.
int32_t MvdIndex(int32_t difference);

}  // namespace norvex::h263
