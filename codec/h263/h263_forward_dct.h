// Integer forward transforms of the H.263 encoder: outputs are about 8 x the DCT coefficients.
#pragma once

#include <cstdint>

namespace norvex::h263 {

void FdctRowPixels(const uint8_t* src, int32_t* out);
void FdctRowDiff(const uint8_t* src, const uint8_t* prediction, int32_t* out);
void FdctColumn(int32_t* column);  // eight values 8 apart, in place
void FdctRowHalf(const uint8_t* src, int32_t* out);
void FdctRowHalfDiff(const uint8_t* src, const uint8_t* prediction, int32_t* out);
void FdctColumnHalf(int32_t* column);

// Output: 64 values in natural order. Prediction blocks hold 8 bytes a row.
void H263ForwardDct(const uint8_t* src, int32_t* out, int32_t stride);
void H263ForwardDctDiff(const uint8_t* src, const uint8_t* prediction, int32_t* out, int32_t stride);
// Half forms read only every second pixel of rows 0, 2, 4, 6.
void H263ForwardDctHalf(const uint8_t* src, int32_t* out, int32_t stride);
void H263ForwardDctHalfDiff(const uint8_t* src, const uint8_t* prediction, int32_t* out, int32_t stride);

// The forms the encoder uses (process-wide), copied from H263Dsp by SelectForwardDct.
extern void (*gForwardDct)(const uint8_t* src, int32_t* out, int32_t stride);
extern void (*gForwardDctDiff)(const uint8_t* src, const uint8_t* prediction, int32_t* out, int32_t stride);
void SelectForwardDct();

}  // namespace norvex::h263
