// Motion search of the H.263 encoder and the decisions and coding of P-picture macroblocks.
#pragma once

#include <cstdint>

#include "codec/h263/h263_encoder_state.h"

namespace norvex::h263 {

enum MacroblockDecision : int32_t {
  kDecisionSkip = 1,
  kDecisionVectorOnly = 2,
  kDecisionSearched = 99,
};

constexpr int kHalfPelGridStride = 40;
constexpr int kPredictionBytes = 384;  // six 8x8 blocks: Y1..Y4, Cr, Cb

extern const uint8_t SearchPatternTable[9][9];

// 16x16 sums of absolute differences, both blocks with the same stride (the C form).
int32_t Sad16(const uint8_t* current, const uint8_t* reference, int32_t stride);
using Sad16Routine = int32_t (*)(const uint8_t*, const uint8_t*, int32_t);
// The routines the search uses (process-wide), copied from H263Dsp by SelectSad16Routine.
extern Sad16Routine gSad16;
void SelectSad16Routine();

// Skip threshold of a P picture from its quantiser.
int32_t SkipThreshold(int32_t pquant);

void PredictMotionVector(H263EncoderState& s, int32_t sub, int32_t* predX, int32_t* predY);
void SearchMotion(H263EncoderState& s, int32_t* decision, uint8_t* prediction);
void BuildHalfPelGrid(const H263EncoderState& s, int32_t y, int32_t x, uint8_t* grid, int32_t gridStride);
void RefineHalfPel(H263EncoderState& s, int32_t sub, const uint8_t* grid, uint8_t* prediction, int32_t gridStride);
// The same refinement read straight from the reference (no grid), the form the search uses.
void RefineHalfPelDirect(H263EncoderState& s, int32_t sub, uint8_t* prediction);
// The 16x16 prediction at a half-pel offset from ref (half flags hx, hy) into pred (16 a row), and its
// SAD against cur (the C form).
int32_t HalfPelSad16(const uint8_t* cur, int32_t curStride, const uint8_t* ref, int32_t refStride, int32_t hx,
                     int32_t hy, uint8_t* pred);
// The C forms of the family's deviation16, halfPelSads16 and sad16Neighbours (h263_dsp.h).
int32_t Deviation16C(const uint8_t* p, int32_t stride);
void HalfPelSads16C(const uint8_t* cur, int32_t curStride, const uint8_t* ref, int32_t refStride, uint32_t allowed,
                    int32_t sads[9]);
void Sad16NeighboursC(const uint8_t* cur, const uint8_t* ref, int32_t stride, uint32_t allowed, int32_t sads[9]);
void ExtractHalfPelPrediction(const uint8_t* gridAt, uint8_t* prediction, int32_t gridStride);
void FetchLumaPrediction(const H263EncoderState& s, uint8_t* prediction);
void FetchChromaPrediction(const H263EncoderState& s, uint8_t* prediction);
void InterpolateChromaHalfPel(const uint8_t* crSrc, const uint8_t* cbSrc, int32_t halfX, int32_t halfY, uint8_t* crDst,
                              uint8_t* cbDst, int32_t srcStride, int32_t dstStride);
void CopyMotionOnlyMacroblock(H263EncoderState& s);
// The reconstruction of a skipped macroblock: the reference's samples at the same place.
void CopySkippedMacroblock(H263EncoderState& s);
void ChooseIntraOrInter(H263EncoderState& s, const uint8_t* currentLuma);

// Transforms, quantises and reconstructs the six blocks of the current macroblock as INTRA; returns
// the coded-block patterns.
void CodeIntraMacroblockBlocks(H263EncoderState& s, int32_t* cbpc, int32_t* cbpy);
void EncodeInterMacroblock(H263EncoderState& s, int32_t decision, uint8_t* prediction);

}  // namespace norvex::h263
