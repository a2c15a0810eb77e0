// Process-wide colour tables of the camera frame decoder in 4096ths, built once at load.
#pragma once

#include <cstdint>

namespace norvex {

// o_x: output o from input colour x, indexed by the 8-bit input (JFIF RGB to YCbCr, offsets applied).
struct RgbToYccTableSet {
  int32_t Y_R[256], Y_G[256], Y_B[256];
  int32_t Cb_R[256], Cb_G[256], Cb_B[256];
  int32_t Cr_R[256], Cr_G[256], Cr_B[256];
};

// YCbCr to RGB offsets, indexed by the chroma byte (0 at 128), no rounding offset: entry j is
// trunc(k × (j − 128)) in double for these k (the vector forms recompute entries from them).
inline constexpr double kCrToRed = 5742.592, kCbToGreen = -1409.59744, kCrToGreen = -2925.11744, kCbToBlue = 7258.112;
struct YccToRgbTableSet {
  int32_t CrToRed[256], CbToGreen[256], CrToGreen[256], CbToBlue[256];
};

// BGR24 to YCbCr coefficients: entry j is trunc(k × j ± 0.5) in double, the half taking k's sign.
inline constexpr double kYFromR = 1224.704, kYFromG = 2404.352, kYFromB = 466.944;
inline constexpr double kCbFromR = -690.9952, kCbFromG = -1357.0048, kCbFromB = 2048.0;
inline constexpr double kCrFromR = 2048.0, kCrFromG = -1714.9952, kCrFromB = -333.0048;

// Camera matrix coefficients of the packed-pixel colours: entry j is trunc(k × (j − bias) ± 0.5) in
// double, the half taking k's sign; bias 0 for the luma terms, 128 for the chroma ones.
inline constexpr double kMatrixRY = 4326.1952, kMatrixRCb = -191.2832, kMatrixRCr = 5698.7648;
inline constexpr double kMatrixGY = 4230.7584, kMatrixGCb = -1502.8224, kMatrixGCr = -2849.5872;
inline constexpr double kMatrixBY = 3996.0576, kMatrixBCb = 7192.9856;
// The second green's terms (bias 0); its blue term takes +0.5 although the coefficient is negative.
inline constexpr double kSecondGreenY2 = 7282.688, kSecondGreenR = -2048.0, kSecondGreenB = -910.221312;

// The camera matrix: o_x from the cell's luma or chroma byte; G2 is the cell's second green, from its
// own luma and the cell's converted R and B bytes.
struct CameraMatrixTableSet {
  int32_t R_Y[256], R_Cb[256], R_Cr[256];
  int32_t G_Y[256], G_Cb[256], G_Cr[256];
  int32_t B_Y[256], B_Cb[256];
  int32_t G2_Y2[256], G2_R[256], G2_B[256];
};

struct QJPGTableSet {
  // Grey-world acceptance limits of a cell's R and B, indexed by its G.
  uint8_t GreyWorldRedMin[256], GreyWorldRedMax[256], GreyWorldBlueMin[256], GreyWorldBlueMax[256];
  RgbToYccTableSet RgbToYcc;
  YccToRgbTableSet YccToRgb;
  // Saturation matrix terms: the diagonal 1.6 and the off-diagonal -0.3.
  int32_t SaturationMain[256], SaturationCross[256];
  CameraMatrixTableSet CameraMatrix;
};

// Read-only view; only BuildQJPGTables writes the tables.
extern const QJPGTableSet& QJPGTables;

// Builds the clamp tables, then every table above, then the camera decoder's Huffman tables.
void BuildQJPGTables();

// Camera matrix values: the table terms summed, floored to whole units and clamped.
inline uint8_t CameraRed(const uint8_t* clamp, int y, int cb, int cr) {
  const CameraMatrixTableSet& m = QJPGTables.CameraMatrix;
  return clamp[(m.R_Y[y] + m.R_Cb[cb] + m.R_Cr[cr]) >> 12];
}
inline uint8_t CameraGreen(const uint8_t* clamp, int y, int cb, int cr) {
  const CameraMatrixTableSet& m = QJPGTables.CameraMatrix;
  return clamp[(m.G_Y[y] + m.G_Cb[cb] + m.G_Cr[cr]) >> 12];
}
inline uint8_t CameraBlue(const uint8_t* clamp, int y, int cb) {
  const CameraMatrixTableSet& m = QJPGTables.CameraMatrix;
  return clamp[(m.B_Y[y] + m.B_Cb[cb]) >> 12];
}
inline uint8_t CameraSecondGreen(const uint8_t* clamp, int y2, int r, int b) {
  const CameraMatrixTableSet& m = QJPGTables.CameraMatrix;
  return clamp[(m.G2_Y2[y2] + m.G2_R[r] + m.G2_B[b]) >> 12];
}

}  // namespace norvex
