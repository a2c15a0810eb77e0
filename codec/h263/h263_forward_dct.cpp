/*
 * Integer separable 8x8 forward transforms: each block is transformed row by row into out, then
 * column by column in place. The Diff forms transform the source minus a prediction stored 8 bytes
 * a row. The Half forms read every second pixel of rows 0, 2, 4 and 6 and treat each sample as a
 * 2x2 square. gForwardDct and gForwardDctDiff start as the C forms. SelectForwardDct copies
 * whatever H263Dsp holds when it is called.
 */
#include "codec/h263/h263_forward_dct.h"

#include "codec/h263/h263_dsp.h"

namespace norvex::h263 {

namespace {

// v / 256 truncated toward zero.
inline int32_t Div256(int32_t v) { return v / 256; }

// Full 1-D transform; x and y are read and written with a step (1 for rows, 8 for columns).
inline void Full1D(const int32_t x[8], int32_t y[8]) {
  const int32_t s07 = x[0] + x[7], d07 = x[0] - x[7];
  const int32_t s16 = x[1] + x[6], d16 = x[1] - x[6];
  const int32_t s25 = x[2] + x[5], d25 = x[2] - x[5];
  const int32_t s34 = x[3] + x[4], d34 = x[3] - x[4];
  // The DC term is the plain sum. Eight pixels of 100 give 800, and the column pass then gives
  // 6400, which is 8 × the orthonormal DC of 800.
  y[0] = s07 + s16 + s25 + s34;
  y[4] = (s07 + s34) - (s16 + s25);
  const int32_t e0 = s07 - s34, e1 = s16 - s25;
  // Division truncates toward zero: -300 / 256 is -1, where Half1D's shift gives -2.
  const int32_t z = Div256(139 * (e0 + e1));
  y[2] = z + Div256(196 * e0);
  y[6] = z - Div256(473 * e1);
  const int32_t u = Div256(98 * (d07 + d16 + d34 - d25));
  const int32_t v = Div256(-138 * (d16 + d34));
  const int32_t w = Div256(181 * (d07 - d34));
  const int32_t a = u + Div256(-334 * (d07 - d25));
  y[1] = Div256(326 * (u - v + w + d25));
  y[3] = Div256(185 * (w - d25 - a));
  y[5] = Div256(928 * (d25 - w - a));
  y[7] = Div256(218 * (v + w + d25 - u));
}

// Half 1-D transform of four samples (the full transform of a0 a0 a1 a1 a2 a2 a3 a3).
inline void Half1D(const int32_t a[4], int32_t y[8]) {
  y[0] = 2 * (a[0] + a[1] + a[2] + a[3]);
  // With samples a0 a0 a1 a1 a2 a2 a3 a3, the full form's y[4] is (a0 + a3 + a1 + a2) − (a0 + a3 +
  // a1 + a2) = 0.
  y[4] = 0;
  const int32_t e = a[0] + a[3] - a[1] - a[2];
  // Here e0 = e1 = e in the full form, so its y[2] is about (278 + 196) e / 256 and its y[6] about
  // (278 − 473) e / 256.
  y[2] = (473 * e) >> 8;
  y[6] = (-196 * e) >> 8;
  const int32_t p = a[0] - a[3], q = a[2] - a[1];
  y[1] = (656 * p - 272 * q) >> 8;
  y[3] = (230 * p + 556 * q) >> 8;
  y[5] = (-154 * p - 372 * q) >> 8;
  y[7] = (54 * q - 131 * p) >> 8;
}

}  // namespace

void FdctRowPixels(const uint8_t* src, int32_t* out) {
  int32_t x[8];
  for (int k = 0; k < 8; ++k) x[k] = src[k];
  Full1D(x, out);
}

void FdctRowDiff(const uint8_t* src, const uint8_t* prediction, int32_t* out) {
  int32_t x[8];
  for (int k = 0; k < 8; ++k) x[k] = src[k] - prediction[k];
  Full1D(x, out);
}

void FdctColumn(int32_t* column) {
  int32_t x[8], y[8];
  for (int k = 0; k < 8; ++k) x[k] = column[8 * k];
  Full1D(x, y);
  for (int k = 0; k < 8; ++k) column[8 * k] = y[k];
}

void FdctRowHalf(const uint8_t* src, int32_t* out) {
  // Only the even pixels are read.
  const int32_t a[4] = {src[0], src[2], src[4], src[6]};
  Half1D(a, out);
}

void FdctRowHalfDiff(const uint8_t* src, const uint8_t* prediction, int32_t* out) {
  const int32_t a[4] = {src[0] - prediction[0], src[2] - prediction[2], src[4] - prediction[4], src[6] - prediction[6]};
  Half1D(a, out);
}

void FdctColumnHalf(int32_t* column) {
  // Entries 0, 16, 32 and 48 are rows 0, 2, 4 and 6 of the row pass. Rows 1, 3, 5 and 7 are
  // written only by this column pass.
  const int32_t a[4] = {column[0], column[16], column[32], column[48]};
  int32_t y[8];
  Half1D(a, y);
  for (int k = 0; k < 8; ++k) column[8 * k] = y[k];
}

void H263ForwardDct(const uint8_t* src, int32_t* out, int32_t stride) {
  // The row pass writes all 64 values before the column pass transforms them in place.
  for (int r = 0; r < 8; ++r) FdctRowPixels(src + r * stride, out + 8 * r);
  for (int c = 0; c < 8; ++c) FdctColumn(out + c);
}

void H263ForwardDctDiff(const uint8_t* src, const uint8_t* prediction, int32_t* out, int32_t stride) {
  for (int r = 0; r < 8; ++r) FdctRowDiff(src + r * stride, prediction + 8 * r, out + 8 * r);
  for (int c = 0; c < 8; ++c) FdctColumn(out + c);
}

void H263ForwardDctHalf(const uint8_t* src, int32_t* out, int32_t stride) {
  for (int r = 0; r < 8; r += 2) FdctRowHalf(src + r * stride, out + 8 * r);
  for (int c = 0; c < 8; ++c) FdctColumnHalf(out + c);
}

void H263ForwardDctHalfDiff(const uint8_t* src, const uint8_t* prediction, int32_t* out, int32_t stride) {
  for (int r = 0; r < 8; r += 2) FdctRowHalfDiff(src + r * stride, prediction + 8 * r, out + 8 * r);
  for (int c = 0; c < 8; ++c) FdctColumnHalf(out + c);
}

// These hold the C forms until SelectForwardDct runs.
void (*gForwardDct)(const uint8_t*, int32_t*, int32_t) = H263ForwardDct;
void (*gForwardDctDiff)(const uint8_t*, const uint8_t*, int32_t*, int32_t) = H263ForwardDctDiff;

void SelectForwardDct() {
  gForwardDct = H263Dsp.forwardDct;
  gForwardDctDiff = H263Dsp.forwardDctDiff;
}

}  // namespace norvex::h263
