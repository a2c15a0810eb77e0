// The H.263 kernel family: block prediction, SADs, forward transforms, the quantiser's dead-zone test,
// the encoder's luma prefilter, the decoder's BGR24 rows and inter residual. The forms the processor-feature word
// selected at start-up sit in H263Dsp; every form gives the results of the C form.
#pragma once

#include <cstdint>

namespace norvex::h263 {

struct H263Kernels {
  // 16x16 SAD, both blocks with the same stride.
  int32_t (*sad16)(const uint8_t* current, const uint8_t* reference, int32_t stride);
  // The 16x16 prediction at a half-pel offset (flags hx, hy) into pred (16 a row) and its SAD against cur.
  int32_t (*halfPelSad16)(const uint8_t* cur, int32_t curStride, const uint8_t* ref, int32_t refStride, int32_t hx,
                          int32_t hy, uint8_t* pred);
  void (*forwardDct)(const uint8_t* src, int32_t* out, int32_t stride);
  void (*forwardDctDiff)(const uint8_t* src, const uint8_t* prediction, int32_t* out, int32_t stride);
  // An n x n block (n 8 or 16) at half-pel flags hx, hy from src (n + 1 rows of n + 1 readable) into dst.
  void (*predictBlock)(const uint8_t* src, int32_t stride, int32_t hx, int32_t hy, int32_t n, uint8_t* dst,
                       int32_t dstStride);
  // Bit n set where |coef[n]| lies beyond the dead zone: coef[n] + limit above 2 limit as unsigned.
  uint64_t (*liveCoefficients)(const int32_t coef[64], uint32_t limit);
  // Pixels 1 .. width - 2 of row from the unfiltered copy: (a + 6 b + c + 4) >> 3.
  void (*prefilterRow)(const uint8_t* original, uint8_t* row, int32_t width);
  // Two picture rows sharing one chroma row to BGR24 (width even); a null output row is not written.
  void (*bgrRows)(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v, int32_t width,
                  uint8_t* out0, uint8_t* out1);
  // ReconstructInterResidual: the residual the mask picks added to the 8x8 block at dst.
  void (*reconstructInter)(int32_t* coef, uint8_t* dst, int32_t stride, int32_t mask);
  // Sum over a 16x16 block of |p - mean|, the mean being the block's sum >> 8.
  int32_t (*deviation16)(const uint8_t* p, int32_t stride);
  // The SADs against cur of the eight half-pel predictions around the whole-pel block at ref: candidate
  // (hy, hx) into sads[3 (hy + 1) + hx + 1] where that bit of allowed is set. Both read row -1 only for an
  // allowed candidate above, row 16 for one below, and columns -1 and 16 likewise.
  void (*halfPelSads16)(const uint8_t* cur, int32_t curStride, const uint8_t* ref, int32_t refStride, uint32_t allowed,
                        int32_t sads[9]);
  // The 16x16 SADs against cur of the eight whole-pel neighbours (dy, dx) of the block at ref, into
  // sads[3 (dy + 1) + dx + 1] where that bit of allowed is set; both blocks with the same stride.
  void (*sad16Neighbours)(const uint8_t* cur, const uint8_t* ref, int32_t stride, uint32_t allowed, int32_t sads[9]);
  void (*forwardDctHalf)(const uint8_t* src, int32_t* out, int32_t stride);
  void (*forwardDctHalfDiff)(const uint8_t* src, const uint8_t* prediction, int32_t* out, int32_t stride);
};

H263Kernels H263KernelsFor(uint32_t features);
extern H263Kernels H263Dsp;
void InitH263Kernels();

// The C forms.
int32_t Sad16C(const uint8_t* current, const uint8_t* reference, int32_t stride);
int32_t HalfPelSad16C(const uint8_t* cur, int32_t curStride, const uint8_t* ref, int32_t refStride, int32_t hx,
                      int32_t hy, uint8_t* pred);
void PredictBlockC(const uint8_t* src, int32_t stride, int32_t hx, int32_t hy, int32_t n, uint8_t* dst,
                   int32_t dstStride);
uint64_t LiveCoefficientsC(const int32_t coef[64], uint32_t limit);
void PrefilterRowC(const uint8_t* original, uint8_t* row, int32_t width);
void BgrRowsC(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v, int32_t width, uint8_t* out0,
              uint8_t* out1);

}  // namespace norvex::h263
