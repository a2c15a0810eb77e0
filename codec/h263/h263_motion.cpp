/*
 * Chooses how each P-picture macroblock is coded and produces its bits and reconstruction.
 * SearchMotion first tests the zero vector against the skip threshold, then runs a full-pel
 * pattern search that recentres on each improvement, and finally may refine to a half-pel step,
 * writing a 16x16 luma prediction only when a half step wins. EncodeInterMacroblock takes the
 * resulting decision and either copies the reference, copies at the vector, or transforms,
 * quantises and reconstructs six blocks before writing the header and codes. All of these steps
 * share the per-macroblock MotionRecord in H263EncoderState, the refresh counters and a 384-byte
 * prediction buffer laid out as Y1..Y4, Cr, Cb.
 */
#include "codec/h263/h263_motion.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "codec/h263/h263_bitstream.h"
#include "codec/h263/h263_dsp.h"
#include "codec/h263/h263_forward_dct.h"
#include "codec/h263/h263_reconstruct.h"

namespace norvex::h263 {

constexpr uint8_t SearchPatternTable[9][9] = {
    {1, 1, 1, 1, 0, 0, 1, 0, 0}, {1, 1, 1, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 0, 0, 1, 0, 0, 1},
    {1, 0, 0, 1, 0, 0, 1, 0, 0}, {1, 1, 1, 1, 0, 1, 1, 1, 1}, {0, 0, 1, 0, 0, 1, 0, 0, 1},
    {1, 0, 0, 1, 0, 0, 1, 1, 1}, {0, 0, 0, 0, 0, 0, 1, 1, 1}, {0, 0, 1, 0, 0, 1, 1, 1, 1},
};

namespace {
// One 9-bit candidate mask for each of the nine rows of SearchPatternTable.
struct PatternMasks {
  uint32_t v[9];
};
// SearchPatternTable as bit masks, candidate k in bit k.
constexpr PatternMasks MakePatternMasks() {
  PatternMasks m{};
  for (int p = 0; p < 9; ++p)
    for (int k = 0; k < 9; ++k) m.v[p] |= uint32_t{SearchPatternTable[p][k]} << k;
  return m;
}
constexpr PatternMasks kPatternMasks = MakePatternMasks();
}  // namespace

int32_t Sad16(const uint8_t* current, const uint8_t* reference, int32_t stride) {
  int32_t sum = 0;
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) sum += std::abs(current[r * stride + c] - reference[r * stride + c]);
  return sum;
}

Sad16Routine gSad16 = Sad16;

// The copy is taken after SelectForwardDct has run; gSad16 keeps the pointer H263Dsp.sad16 holds
// at that moment and does not follow later changes to H263Dsp.
void SelectSad16Routine() {
  SelectForwardDct();
  gSad16 = H263Dsp.sad16;
}

// When a flag is set, this reads one sample past the block in that direction, which makes 17
// columns and/or 17 rows of ref.
int32_t HalfPelSad16(const uint8_t* cur, int32_t curStride, const uint8_t* ref, int32_t refStride, int32_t hx,
                     int32_t hy, uint8_t* pred) {
  int32_t sum = 0;
  for (int r = 0; r < 16; ++r) {
    const uint8_t* a = ref + r * refStride;
    const uint8_t* b = a + refStride;
    for (int c = 0; c < 16; ++c) {
      int v;
      // These are rounded averages of the samples around the half position, for example (10 + 11 +
      // 12 + 13 + 2) >> 2 = 12.
      if (hx && hy) {
        v = (a[c] + a[c + 1] + b[c] + b[c + 1] + 2) >> 2;
      } else if (hx) {
        v = (a[c] + a[c + 1] + 1) >> 1;
      } else if (hy) {
        v = (a[c] + b[c] + 1) >> 1;
      } else {
        v = a[c];
      }
      pred[16 * r + c] = static_cast<uint8_t>(v);
      sum += std::abs(cur[r * curStride + c] - v);
    }
  }
  return sum;
}

// Entries of sads whose bit is clear, and entry 4, are left unwritten.
void HalfPelSads16C(const uint8_t* cur, int32_t curStride, const uint8_t* ref, int32_t refStride, uint32_t allowed,
                    int32_t sads[9]) {
  uint8_t pred[256];
  for (int k = 0; k < 9; ++k) {
    if (k == 4 || !((allowed >> k) & 1)) continue;
    const int32_t hy = k / 3 - 1, hx = k % 3 - 1;
    // A negative half step moves the base back one row or one column, so averaging a sample with
    // its right or lower neighbour gives the half position before the block. With k = 0, hy and hx
    // are both -1 and the base is ref - refStride - 1.
    const uint8_t* at = ref + (hy < 0 ? -refStride : 0) + (hx < 0 ? -1 : 0);
    sads[k] = HalfPelSad16(cur, curStride, at, refStride, hx != 0, hy != 0, pred);
  }
}

void Sad16NeighboursC(const uint8_t* cur, const uint8_t* ref, int32_t stride, uint32_t allowed, int32_t sads[9]) {
  for (int k = 0; k < 9; ++k)
    if (k != 4 && ((allowed >> k) & 1)) sads[k] = Sad16(cur, ref + (k / 3 - 1) * stride + k % 3 - 1, stride);
}

int32_t Deviation16C(const uint8_t* p, int32_t stride) {
  int32_t sum = 0;
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) sum += p[r * stride + c];
  // The mean is floored (256 samples, shift by 8), and the result is the sum of absolute
  // deviations from it.
  const int32_t mean = sum >> 8;
  int32_t deviation = 0;
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) deviation += std::abs(p[r * stride + c] - mean);
  return deviation;
}

// For pquant below 12 the threshold is 200; otherwise it is 16 * pquant capped at 500. For
// example, 12 gives 192, 20 gives 320 and 40 gives 500.
int32_t SkipThreshold(int32_t pquant) { return pquant < 12 ? 200 : std::min(16 * pquant, 500); }

namespace {
// The median is the sum minus the largest and the smallest value; (3, -1, 5) gives 7 - 5 + 1 = 3.
int32_t Median3(int32_t a, int32_t b, int32_t c) { return a + b + c - std::max({a, b, c}) - std::min({a, b, c}); }
// The vector is converted to half-pel units: a whole step of 3 with half -1 gives 5.
inline int32_t HalfPelVector(int32_t whole, int32_t half) { return 2 * whole + half; }
}  // namespace

// Predicts the vector of the current macroblock from the sub[0] vectors of its left, above and
// above-right neighbours, in half-pel units. The result is stored both in the out pointers and in
// the record of sub.
void PredictMotionVector(H263EncoderState& s, int32_t sub, int32_t* predX, int32_t* predY) {
  const int32_t row = s.mbY, col = s.mbX;
  auto vx = [&](const MotionRecord& r) { return HalfPelVector(r.mvX, r.halfX); };
  auto vy = [&](const MotionRecord& r) { return HalfPelVector(r.mvY, r.halfY); };
  int32_t x1 = 0, y1 = 0;
  if (col > 0) {
    const MotionRecord& left = s.mb[row][col - 1].sub[0];
    x1 = vx(left);
    y1 = vy(left);
  }
  // In row 0 all three candidates equal the left one (zero in column 0), so the median is the left
  // vector.
  int32_t x2 = x1, y2 = y1, x3 = x1, y3 = y1;
  if (row > 0) {
    const MotionRecord& above = s.mb[row - 1][col].sub[0];
    x2 = vx(above);
    y2 = vy(above);
    // In the last column the above-right candidate stays zero.
    x3 = y3 = 0;
    if (col + 1 < s.mbColumns) {
      const MotionRecord& aboveRight = s.mb[row - 1][col + 1].sub[0];
      x3 = vx(aboveRight);
      y3 = vy(aboveRight);
    }
  }
  MotionRecord& r = s.mb[row][col].sub[sub];
  r.predX = *predX = Median3(x1, x2, x3);
  r.predY = *predY = Median3(y1, y2, y3);
}

// Sets decision to kDecisionSkip, kDecisionVectorOnly or kDecisionSearched and fills the current
// record's vector, SAD and, for the first two, its type. prediction is written only when half-pel
// refinement picks a nonzero half step.
void SearchMotion(H263EncoderState& s, int32_t* decision, uint8_t* prediction) {
  MotionRecord& r = CurrentRecord(s);
  // The halves are cleared here, so both early returns leave a full-pel vector.
  r.halfX = r.halfY = 0;
  int32_t px, py;
  PredictMotionVector(s, 0, &px, &py);
  const int32_t W = s.width, H = s.height;
  const int32_t y0 = 16 * s.mbY, x0 = 16 * s.mbX;
  const uint8_t* cur = s.currentInput->y + s.lumaOffset[s.mbY][s.mbX];
  const uint8_t* ref = s.reference->y;
  const int32_t T = s.skipThreshold;
  const int32_t sad0 = gSad16(cur, ref + y0 * W + x0, W);
  if (sad0 < T) {
    r.mvX = r.mvY = 0;
    r.sad = sad0;
    r.type = kMbInter;
    *decision = kDecisionSkip;
    return;
  }
  const int32_t range = s.searchRange;
  // The window is clamped so that every full-pel candidate block lies wholly inside the picture.
  const int32_t yMin = std::max(0, y0 - range), yMax = std::min(y0 + range, H - 16);
  const int32_t xMin = std::max(0, x0 - range), xMax = std::min(x0 + range, W - 16);
  // The search starts from pattern 4 at the zero vector. After each step, the pattern is the
  // direction index of the candidate that improved.
  int32_t best = sad0, dy = 0, dx = 0, pattern = 4;
  for (;;) {
    const int32_t cy = dy, cx = dx;
    int32_t improved = -1;
    // The pattern's candidates whose row and column lie in the window.
    const int32_t Y = y0 + cy, X = x0 + cx;
    // Bits 0-2 are the candidates one row up and bits 6-8 one row down; 0x049 are the left column
    // (bits 0, 3, 6) and 0x124 the right one. At the window's top edge, the row above is dropped
    // from allowed.
    const uint32_t rows = (Y - 1 >= yMin ? 0x007u : 0) | 0x038u | (Y + 1 <= yMax ? 0x1C0u : 0);
    const uint32_t columns = (X - 1 >= xMin ? 0x049u : 0) | 0x092u | (X + 1 <= xMax ? 0x124u : 0);
    const uint32_t allowed = kPatternMasks.v[pattern] & rows & columns;
    int32_t sads[9];
    H263Dsp.sad16Neighbours(cur, ref + (y0 + cy) * W + x0 + cx, W, allowed, sads);
    for (int k = 0; k < 9; ++k) {
      if (!((allowed >> k) & 1)) continue;
      const int32_t ty = cy + k / 3 - 1, tx = cx + k % 3 - 1;
      const int32_t A = sads[k];
      // Only a strictly smaller SAD moves the centre. Because best strictly decreases each round,
      // the loop ends.
      if (A < best) {
        best = A;
        dy = ty;
        dx = tx;
        improved = k;
        // A candidate under the skip threshold ends the search at once. It is coded as a vector
        // with no residual and is never refined.
        if (A < T) {
          r.mvX = dx;
          r.mvY = dy;
          r.sad = A;
          r.type = kMbInter;
          *decision = kDecisionVectorOnly;
          return;
        }
      }
    }
    if (improved < 0) break;
    pattern = improved;
  }
  r.mvX = dx;
  r.mvY = dy;
  r.sad = best;
  *decision = kDecisionSearched;
  const int32_t Y = y0 + dy, X = x0 + dx;
  // Refinement runs only when the matched block starts off row 0 and off column 0. It starts from
  // r.sad and can only lower it.
  if (Y != 0 && X != 0) RefineHalfPelDirect(s, 0, prediction);
}

// Builds a 40x40 grid at twice the resolution: even grid positions are reference samples starting
// at (y - 1, x - 1), and odd positions are the horizontal, vertical and diagonal half-pel
// averages. Grid position (2, 2) is the sample at (y, x).
void BuildHalfPelGrid(const H263EncoderState& s, int32_t y, int32_t x, uint8_t* grid, int32_t gridStride) {
  const int32_t W = s.width, H = s.height;
  const uint8_t* ref = s.reference->y;
  // P(m, n) for m, n = 0..20 around (y - 1, x - 1); reads past the picture are clamped to its edge
  // (the candidates allowed never use the samples made from them).
  uint8_t P[21][21];
  // The fast path needs rows y - 1 through y + 19 and columns x - 1 through x + 19 all inside the
  // picture.
  if (y >= 1 && x >= 1 && y + 19 < H && x + 19 < W) {
    for (int m = 0; m < 21; ++m) std::memcpy(P[m], ref + (y - 1 + m) * W + (x - 1), 21);
  } else {
    for (int m = 0; m < 21; ++m) {
      const int32_t yy = std::clamp(y - 1 + m, 0, H - 1);
      for (int n = 0; n < 21; ++n) P[m][n] = ref[yy * W + std::clamp(x - 1 + n, 0, W - 1)];
    }
  }
  for (int m = 0; m < 20; ++m) {
    uint8_t* g0 = grid + (2 * m) * gridStride;
    uint8_t* g1 = g0 + gridStride;
    for (int n = 0; n < 20; ++n) {
      const int a = P[m][n], b = P[m][n + 1], c = P[m + 1][n], d = P[m + 1][n + 1];
      g0[2 * n] = static_cast<uint8_t>(a);
      g0[2 * n + 1] = static_cast<uint8_t>((a + b + 1) >> 1);
      g1[2 * n] = static_cast<uint8_t>((a + c + 1) >> 1);
      g1[2 * n + 1] = static_cast<uint8_t>((a + b + c + d + 2) >> 2);
    }
  }
}

namespace {
// Samples every second grid entry in both directions, which is the 16x16 block at the half-pel
// offset the pointer g starts at.
int32_t GridSad(const uint8_t* cur, int32_t stride, const uint8_t* g, int32_t gridStride) {
  int32_t sum = 0;
  for (int r = 0; r < 16; ++r) {
    const uint8_t* gr = g + 2 * r * gridStride;
    const uint8_t* cr = cur + r * stride;
    for (int c = 0; c < 16; ++c) sum += std::abs(cr[c] - gr[2 * c]);
  }
  return sum;
}
}  // namespace

// Grid offset (2 + hy, 2 + hx) is the block moved by the half step (hy, hx). The prediction is
// written only when a half step beats the full-pel SAD; otherwise EncodeInterMacroblock fetches
// the full-pel block.
void RefineHalfPel(H263EncoderState& s, int32_t sub, const uint8_t* grid, uint8_t* prediction, int32_t gridStride) {
  MotionRecord& r = s.mb[s.mbY][s.mbX].sub[sub];
  const int32_t W = s.width, H = s.height;
  const int32_t Y = 16 * s.mbY + r.mvY, X = 16 * s.mbX + r.mvX;
  const uint8_t* cur = s.currentInput->y + s.lumaOffset[s.mbY][s.mbX];
  int32_t best = r.sad, bestHy = 0, bestHx = 0;
  for (int hy = -1; hy <= 1; ++hy) {
    // Half steps whose samples would lie past the top or left edge, or too near the bottom or
    // right edge, are not tried.
    if ((hy < 0 && Y == 0) || (hy > 0 && Y + 17 >= H)) continue;
    for (int hx = -1; hx <= 1; ++hx) {
      if (hy == 0 && hx == 0) continue;
      if ((hx < 0 && X == 0) || (hx > 0 && X + 17 >= W)) continue;
      const int32_t A = GridSad(cur, W, grid + (2 + hy) * gridStride + 2 + hx, gridStride);
      if (A < best) {
        best = A;
        bestHy = hy;
        bestHx = hx;
      }
    }
  }
  r.halfX = bestHx;
  r.halfY = bestHy;
  r.sad = best;
  if (bestHx != 0 || bestHy != 0)
    ExtractHalfPelPrediction(grid + (2 + bestHy) * gridStride + 2 + bestHx, prediction, gridStride);
}

// Gives the same result as RefineHalfPel but reads the reference directly. The allowed rule is the
// same and the bit numbering matches HalfPelSads16C.
void RefineHalfPelDirect(H263EncoderState& s, int32_t sub, uint8_t* prediction) {
  MotionRecord& r = s.mb[s.mbY][s.mbX].sub[sub];
  const int32_t W = s.width, H = s.height;
  const int32_t Y = 16 * s.mbY + r.mvY, X = 16 * s.mbX + r.mvX;
  const uint8_t* cur = s.currentInput->y + s.lumaOffset[s.mbY][s.mbX];
  const uint8_t* at = s.reference->y + Y * W + X;
  uint32_t allowed = 0;
  for (int hy = -1; hy <= 1; ++hy) {
    if ((hy < 0 && Y == 0) || (hy > 0 && Y + 17 >= H)) continue;
    for (int hx = -1; hx <= 1; ++hx) {
      if (hy == 0 && hx == 0) continue;
      if ((hx < 0 && X == 0) || (hx > 0 && X + 17 >= W)) continue;
      allowed |= 1u << (3 * (hy + 1) + hx + 1);
    }
  }
  int32_t sads[9];
  H263Dsp.halfPelSads16(cur, W, at, W, allowed, sads);
  int32_t bestSad = r.sad, bestHy = 0, bestHx = 0;
  for (int k = 0; k < 9; ++k) {
    if (((allowed >> k) & 1) && sads[k] < bestSad) {
      bestSad = sads[k];
      bestHy = k / 3 - 1;
      bestHx = k % 3 - 1;
    }
  }
  r.halfX = bestHx;
  r.halfY = bestHy;
  r.sad = bestSad;
  if (bestHx != 0 || bestHy != 0) {
    // The interpolation reads from the sample above and to the left of a negative half step.
    alignas(16) uint8_t best[256];
    // The 16x16 result is split into the prediction layout. Rows 0-7 go to Y1 (left half) and Y2
    // (right half) at offsets 0 and 64, and rows 8-15 go to Y3 and Y4 at 128 and 192.
    H263Dsp.predictBlock(at + (bestHy < 0 ? -W : 0) + (bestHx < 0 ? -1 : 0), W, bestHx != 0, bestHy != 0, 16, best, 16);
    for (int row = 0; row < 16; ++row) {
      std::memcpy(prediction + 64 * ((row / 8) * 2) + 8 * (row % 8), best + 16 * row, 8);
      std::memcpy(prediction + 64 * ((row / 8) * 2 + 1) + 8 * (row % 8), best + 16 * row + 8, 8);
    }
  }
}

// Sample (r, c) goes to block (r / 8) * 2 + c / 8 at row r % 8 and column c % 8. For example, (9,
// 12) lands at 192 + 8 + 4 = 204.
void ExtractHalfPelPrediction(const uint8_t* gridAt, uint8_t* prediction, int32_t gridStride) {
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c)
      prediction[64 * ((r / 8) * 2 + c / 8) + 8 * (r % 8) + c % 8] = gridAt[2 * r * gridStride + 2 * c];
}

void FetchLumaPrediction(const H263EncoderState& s, uint8_t* prediction) {
  const MotionRecord& r = s.mb[s.mbY][s.mbX].sub[0];
  const int32_t W = s.width;
  const uint8_t* src = s.reference->y + (16 * s.mbY + r.mvY) * W + 16 * s.mbX + r.mvX;
  for (int row = 0; row < 16; ++row) {
    std::memcpy(prediction + 64 * ((row / 8) * 2) + 8 * (row % 8), src + row * W, 8);
    std::memcpy(prediction + 64 * ((row / 8) * 2 + 1) + 8 * (row % 8), src + row * W + 8, 8);
  }
}

void InterpolateChromaHalfPel(const uint8_t* crSrc, const uint8_t* cbSrc, int32_t halfX, int32_t halfY, uint8_t* crDst,
                              uint8_t* cbDst, int32_t srcStride, int32_t dstStride) {
  H263Dsp.predictBlock(crSrc, srcStride, halfX != 0, halfY != 0, 8, crDst, dstStride);
  H263Dsp.predictBlock(cbSrc, srcStride, halfX != 0, halfY != 0, 8, cbDst, dstStride);
}

namespace {
// Cr and Cb of the reference at the chroma vector of a luma vector in half-pels, into dst.
void PredictChroma(const H263EncoderState& s, int32_t vx, int32_t vy, uint8_t* crDst, uint8_t* cbDst,
                   int32_t dstStride) {
  const int32_t cw = s.chromaWidth;
  // A luma half-pel vector divided by 4 gives chroma samples. The arithmetic shift floors it, and
  // any nonzero remainder becomes a half step: vx = 5 gives 1 and a half, and vx = -3 gives -1 and
  // a half.
  const int32_t at = s.chromaOffset[s.mbY][s.mbX] + (vy >> 2) * cw + (vx >> 2);
  InterpolateChromaHalfPel(s.reference->cr + at, s.reference->cb + at, (vx & 3) != 0, (vy & 3) != 0, crDst, cbDst, cw,
                           dstStride);
}
}  // namespace

void FetchChromaPrediction(const H263EncoderState& s, uint8_t* prediction) {
  const MotionRecord& r = s.mb[s.mbY][s.mbX].sub[0];
  // Cr goes to offset 256 and Cb to offset 320, each as an 8x8 block with stride 8.
  PredictChroma(s, HalfPelVector(r.mvX, r.halfX), HalfPelVector(r.mvY, r.halfY), prediction + 256, prediction + 320, 8);
}

void CopyMotionOnlyMacroblock(H263EncoderState& s) {
  const MotionRecord& r = CurrentRecord(s);
  const int32_t W = s.width;
  const int32_t at = s.lumaOffset[s.mbY][s.mbX];
  const uint8_t* src = s.reference->y + at + r.mvY * W + r.mvX;
  uint8_t* dst = s.currentRecon->y + at;
  for (int row = 0; row < 16; ++row) std::memcpy(dst + row * W, src + row * W, 16);
  const int32_t c = s.chromaOffset[s.mbY][s.mbX];
  // Only full-pel vectors reach this path, so doubling them gives the half-pel form that
  // PredictChroma expects.
  PredictChroma(s, 2 * r.mvX, 2 * r.mvY, s.currentRecon->cr + c, s.currentRecon->cb + c, s.chromaWidth);
}

void CopySkippedMacroblock(H263EncoderState& s) {
  const int32_t W = s.width, cw = s.chromaWidth;
  const int32_t l = s.lumaOffset[s.mbY][s.mbX], c = s.chromaOffset[s.mbY][s.mbX];
  for (int row = 0; row < 16; ++row) std::memcpy(s.currentRecon->y + l + row * W, s.reference->y + l + row * W, 16);
  for (int row = 0; row < 8; ++row) {
    std::memcpy(s.currentRecon->cr + c + row * cw, s.reference->cr + c + row * cw, 8);
    std::memcpy(s.currentRecon->cb + c + row * cw, s.reference->cb + c + row * cw, 8);
  }
}

void ChooseIntraOrInter(H263EncoderState& s, const uint8_t* currentLuma) {
  const int32_t deviation = H263Dsp.deviation16(currentLuma, s.width);
  MotionRecord& rec = CurrentRecord(s);
  // The macroblock goes intra only when its own deviation is more than 500 below the inter SAD.
  // For example, SAD 3000 with deviation 2400 chooses intra, while deviation 2600 stays inter.
  rec.type = deviation < rec.sad - 500 ? kMbIntra : kMbInter;
}

namespace {
struct BlockPlace {
  uint8_t* recon;
  const uint8_t* input;
  int32_t stride;
};
// Blocks 1..6 of the current macroblock in the current input and reconstruction.
void PlaceBlocks(const H263EncoderState& s, BlockPlace places[6]) {
  const int32_t W = s.width, cw = s.chromaWidth;
  const int32_t l = s.lumaOffset[s.mbY][s.mbX], c = s.chromaOffset[s.mbY][s.mbX];
  // The four luma blocks are top-left, top-right, bottom-left and bottom-right, 8 samples apart.
  const int32_t luma[4] = {l, l + 8, l + 8 * W, l + 8 * W + 8};
  for (int b = 0; b < 4; ++b) places[b] = {s.currentRecon->y + luma[b], s.currentInput->y + luma[b], W};
  places[kBlockCr - 1] = {s.currentRecon->cr + c, s.currentInput->cr + c, cw};
  places[kBlockCb - 1] = {s.currentRecon->cb + c, s.currentInput->cb + c, cw};
}

// Quantises and reconstructs the six blocks of coef; returns the coded-block patterns.
void CodeBlocks(H263EncoderState& s, int32_t intra, int32_t coef[6][64], const uint8_t* prediction,
                const BlockPlace places[6], int32_t* cbpc, int32_t* cbpy, int32_t* anyCoded) {
  // Block 0 (Y1) ends in bit 5 and Cb in bit 0. With Y1 and Cb coded, pattern is 33, which gives
  // cbpy 8 and cbpc 1.
  int32_t pattern = 0;
  for (int b = 0; b < 6; ++b) {
    int32_t mask = 0, coded = 0;
    // Codes are appended to s.codes, so s.codeCount must be reset before the first block of a
    // macroblock.
    QuantizeBlock(coef[b], s.codes, &s.codeCount, intra, s.quant, &mask, &coded);
    ReconstructBlock(intra, coef[b], prediction ? prediction + 64 * b : nullptr, places[b].recon, places[b].stride,
                     mask, coded);
    pattern = (pattern << 1) | coded;
  }
  *cbpy = pattern >> 2;
  *cbpc = pattern & 3;
  *anyCoded = pattern != 0;
}
}  // namespace

void CodeIntraMacroblockBlocks(H263EncoderState& s, int32_t* cbpc, int32_t* cbpy) {
  BlockPlace places[6];
  PlaceBlocks(s, places);
  int32_t coef[6][64];
  for (int b = 0; b < 4; ++b) gForwardDct(places[b].input, coef[b], places[b].stride);
  for (int b = 4; b < 6; ++b) H263Dsp.forwardDctHalf(places[b].input, coef[b], places[b].stride);
  int32_t anyCoded;
  CodeBlocks(s, 1, coef, nullptr, places, cbpc, cbpy, &anyCoded);
}

void EncodeInterMacroblock(H263EncoderState& s, int32_t decision, uint8_t* prediction) {
  MotionRecord& r = CurrentRecord(s);
  // The counter rises by one for each skipped, vector-only or coded inter macroblock and is reset
  // by an intra one. At 99 the next searched macroblock is forced intra.
  int32_t& counter = s.refresh[s.mbY][s.mbX];
  if (decision == kDecisionSkip) {
    r.type = kMbInter;
    CopySkippedMacroblock(s);
    // A skipped macroblock writes only this single bit.
    BitWriterPut(s.writer, 1, 1);
    ++counter;
    return;
  }
  if (decision == kDecisionVectorOnly) {
    r.type = kMbInter;
    WriteInterMacroblockHeader(s, 0, 0);
    CopyMotionOnlyMacroblock(s);
    ++counter;
    return;
  }
  const uint8_t* curLuma = s.currentInput->y + s.lumaOffset[s.mbY][s.mbX];
  if (counter == 99) {
    r.type = kMbIntra;
  } else {
    ChooseIntraOrInter(s, curLuma);
  }
  s.codeCount = 0;
  int32_t cbpc = 0, cbpy = 0;
  if (r.type == kMbIntra) {
    // Zeroing the vector makes later neighbours predict from zero at this position.
    r.mvX = r.mvY = r.halfX = r.halfY = 0;
    counter = 0;
    CodeIntraMacroblockBlocks(s, &cbpc, &cbpy);
  } else {
    // With a nonzero half step, the refinement has already written the luma prediction.
    if (r.halfX == 0 && r.halfY == 0) FetchLumaPrediction(s, prediction);
    FetchChromaPrediction(s, prediction);
    BlockPlace places[6];
    PlaceBlocks(s, places);
    int32_t coef[6][64];
    for (int b = 0; b < 4; ++b) gForwardDctDiff(places[b].input, prediction + 64 * b, coef[b], places[b].stride);
    for (int b = 4; b < 6; ++b)
      H263Dsp.forwardDctHalfDiff(places[b].input, prediction + 64 * b, coef[b], places[b].stride);
    int32_t anyCoded = 0;
    CodeBlocks(s, 0, coef, prediction, places, &cbpc, &cbpy, &anyCoded);
    // An inter macroblock with no coded block leaves the counter unchanged.
    if (anyCoded) ++counter;
  }
  WriteInterMacroblockHeader(s, cbpc, cbpy);
  WriteCodeList(s.writer, s.codes, s.codeCount);
}

}  // namespace norvex::h263
