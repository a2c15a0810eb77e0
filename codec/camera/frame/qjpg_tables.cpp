// Load-time tables of the camera frame decoder.
#include "codec/camera/frame/qjpg_tables.h"

#include "codec/camera/frame/clamp_tables.h"
#include "codec/camera/frame/qjpg_blocks.h"
#include "codec/camera/frame/qjpg_entropy.h"

namespace norvex {

namespace {
// The one writable instance; QJPGTables below is its read-only alias.
QJPGTableSet gQJPGTables;

// trunc(scaled * i + offset) in double; the offset follows the coefficient's sign, not the product's.
void Fill(int32_t* table, double scaled, double offset, int bias) {
  // Entry j is trunc(scaled × (j − bias) + offset), truncating toward zero; with bias 128, entry
  // 128 is trunc(±0.5) = 0.
  for (int j = 0; j < 256; ++j) table[j] = static_cast<int32_t>(scaled * (j - bias) + offset);
}
// Example: kMatrixRCb = −191.2832 at j = 127 gives 191.2832 − 0.5 = 190.7832, so 190, although the
// product is positive.
void FillSigned(int32_t* table, double scaled, int bias) { Fill(table, scaled, scaled > 0 ? 0.5 : -0.5, bias); }

void FillLimit(uint8_t* table, double c) {
  // Indexes the clamp table up to trunc(1.3 × 255 + 0.5) = 332; c = 0.72 at g = 100 reads entry
  // 72.
  const uint8_t* clamp = SampleClamp();
  for (int g = 0; g < 256; ++g) table[g] = clamp[static_cast<int32_t>(c * g + 0.5)];
}
}  // namespace

const QJPGTableSet& QJPGTables = gQJPGTables;

void BuildQJPGTables() {
  QJPGTableSet& t = gQJPGTables;
  // First, because FillLimit reads SampleClamp.
  BuildClampTables();

  FillLimit(t.GreyWorldRedMin, 0.72);
  FillLimit(t.GreyWorldRedMax, 1.2);
  FillLimit(t.GreyWorldBlueMin, 0.82);
  FillLimit(t.GreyWorldBlueMax, 1.3);

  RgbToYccTableSet& f = t.RgbToYcc;
  FillSigned(f.Y_R, kYFromR, 0);
  FillSigned(f.Y_G, kYFromG, 0);
  FillSigned(f.Y_B, kYFromB, 0);
  FillSigned(f.Cb_R, kCbFromR, 0);
  FillSigned(f.Cb_G, kCbFromG, 0);
  FillSigned(f.Cb_B, kCbFromB, 0);
  FillSigned(f.Cr_R, kCrFromR, 0);
  FillSigned(f.Cr_G, kCrFromG, 0);
  FillSigned(f.Cr_B, kCrFromB, 0);

  YccToRgbTableSet& r = t.YccToRgb;
  Fill(r.CrToRed, kCrToRed, 0.0, 128);
  Fill(r.CbToGreen, kCbToGreen, 0.0, 128);
  Fill(r.CrToGreen, kCrToGreen, 0.0, 128);
  Fill(r.CbToBlue, kCbToBlue, 0.0, 128);

  // 6553.6 and −1228.8 are 1.6 and −0.3 in 4096ths; entry 1 is trunc(6553.6 + 0.5) = 6554.
  FillSigned(t.SaturationMain, 6553.6, 0);
  FillSigned(t.SaturationCross, -1228.8, 0);

  CameraMatrixTableSet& m = t.CameraMatrix;
  FillSigned(m.R_Y, kMatrixRY, 0);
  // Chroma terms take bias 128, so a chroma byte of 128 contributes 0.
  FillSigned(m.R_Cb, kMatrixRCb, 128);
  FillSigned(m.R_Cr, kMatrixRCr, 128);
  FillSigned(m.G_Y, kMatrixGY, 0);
  FillSigned(m.G_Cb, kMatrixGCb, 128);
  FillSigned(m.G_Cr, kMatrixGCr, 128);
  FillSigned(m.B_Y, kMatrixBY, 0);
  FillSigned(m.B_Cb, kMatrixBCb, 128);
  FillSigned(m.G2_Y2, kSecondGreenY2, 0);
  FillSigned(m.G2_R, kSecondGreenR, 0);
  // The second green's blue term takes +0.5 although its coefficient is negative: -909 at j = 1.
  Fill(m.G2_B, kSecondGreenB, 0.5, 0);

  BuildDcOnlyTables();
  BuildHuffmanTables();  // last, after every other table
}

}  // namespace norvex
