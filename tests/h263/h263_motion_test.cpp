// Fast forms of the encoder against their plain forms: the half-pel refinement without the grid, the
// SSE2 half-pel SAD, and the quantiser's significance scan against the position-by-position rule.
#include "codec/h263/h263_motion.h"

#include <gtest/gtest.h>

#include "codec/core/cpu_features.h"
#include "codec/h263/h263_bitstream.h"
#include "codec/h263/h263_dsp.h"
#include "codec/h263/h263_encoder.h"
#include "codec/h263/h263_forward_dct.h"
#include "tests/h263/h263_pictures.h"

namespace norvex::h263::test {
namespace {

TEST(H263Motion, RefinementWithoutGridMatchesGridForm) {
  Encoder enc(Header(176, 144, MakeFourCC('I', '4', '2', '0'), 12));
  ASSERT_TRUE(enc.ok());
  H263EncoderState& s = enc.state();
  // Both picture pointers aim into the state's own frame array, so the refinement reads planes
  // that the encoder owns.
  s.currentInput = &s.frames[0];
  s.reference = &s.frames[3];
  uint32_t seed = 1;
  for (int i = 0; i < 176 * 144; ++i) {
    // Smooth reference with noise, current a shifted copy, so that half-pel offsets win sometimes.
    const int r = i / 176, c = i % 176;
    s.reference->y[i] = static_cast<uint8_t>((r * 3 + c * 5) / 2 + Hash(seed++) % 24);
    // The +4 raises each value by 2, less than the 2.5 that one column step adds, so the best
    // match often falls between whole pixels.
    s.currentInput->y[i] = static_cast<uint8_t>((r * 3 + c * 5 + 4) / 2 + Hash(seed++) % 24);
  }
  int wins = 0;
  for (int mbY = 0; mbY < 9; ++mbY)
    for (int mbX = 0; mbX < 11; ++mbX)
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
          const int Y = 16 * mbY + dy, X = 16 * mbX + dx;
          // Skips offsets whose 16x16 block would start above row 1 or left of column 1, or end
          // past the plane; for example mbY 0 with dy -2 gives Y -2, and mbY 8 with dy 1 gives Y
          // 129 > 128.
          if (Y < 1 || X < 1 || Y > 144 - 16 || X > 176 - 16) continue;
          s.mbY = mbY;
          s.mbX = mbX;
          MotionRecord& r = CurrentRecord(s);
          // The record starts from the whole-pixel vector (dx, dy) and the SAD of that position
          // against the current macroblock.
          r = MotionRecord{
              dx, dy, 0, 0, 0, 0, Sad16(s.currentInput->y + s.lumaOffset[mbY][mbX], s.reference->y + Y * 176 + X, 176),
              0};
          // Both refinements write into the same record through r, so the start is kept and
          // restored before the direct form runs.
          const MotionRecord start = r;
          uint8_t grid[kHalfPelGridStride * kHalfPelGridStride], a[kPredictionBytes] = {}, b[kPredictionBytes] = {};
          BuildHalfPelGrid(s, Y, X, grid, kHalfPelGridStride);
          RefineHalfPel(s, 0, grid, a, kHalfPelGridStride);
          const MotionRecord viaGrid = r;
          r = start;
          RefineHalfPelDirect(s, 0, b);
          EXPECT_EQ(r.halfX, viaGrid.halfX);
          EXPECT_EQ(r.halfY, viaGrid.halfY);
          EXPECT_EQ(r.sad, viaGrid.sad);
          // 256 bytes is the 16x16 luma prediction that each form writes.
          EXPECT_EQ(0, std::memcmp(a, b, 256));
          wins += viaGrid.halfX != 0 || viaGrid.halfY != 0;
        }
  // Requires more than 50 half-pel choices, so the agreement is not only on positions where both
  // forms keep the whole-pixel vector.
  EXPECT_GT(wins, 50);
}

// All four half-pel phases are checked. The offsets 3 and 41 (row 1, column 1 at stride 40) give
// unaligned pointers, and both the SAD and the interpolated block must match.
TEST(H263Motion, HalfPelSadFormsAgree) {
  std::vector<uint8_t> ref(40 * 40), cur(40 * 40);
  for (size_t i = 0; i < ref.size(); ++i) {
    ref[i] = static_cast<uint8_t>(Hash(static_cast<uint32_t>(i)));
    cur[i] = static_cast<uint8_t>(Hash(static_cast<uint32_t>(i) + 7777));
  }
  for (int hy = 0; hy < 2; ++hy)
    for (int hx = 0; hx < 2; ++hx) {
      uint8_t a[256], b[256];
      EXPECT_EQ(HalfPelSad16(cur.data() + 3, 40, ref.data() + 41, 40, hx, hy, a),
                H263KernelsFor(CpuFeatures()).halfPelSad16(cur.data() + 3, 40, ref.data() + 41, 40, hx, hy, b));
      EXPECT_EQ(0, std::memcmp(a, b, 256));
    }
}

// The quantiser rule position by position, as a model of QuantizeBlock.
void QuantizeModel(int32_t* coef, std::vector<VlcCode>& codes, int32_t intra, int32_t qp, int32_t* mask,
                   int32_t* coded) {
  *coded = 0;
  // Assuming the tables hold 65536 / q, the level becomes x / (16 qp) truncated; for qp 4, R is
  // 16384 and x = 1000 gives 1000 * 16384 >> 20 = 15.
  const int64_t R = QuantReciprocal[qp];
  // For inter blocks d is a dead zone, taken off each magnitude before scaling; intra blocks set
  // it to 0.
  int32_t start = 0, d = qp >> 1, m = 0;
  if (intra) {
    const int32_t L = coef[0] >> 6;
    // A DC level of 128 is sent as 255 and others are clamped to 1..254. The coefficient is
    // rewritten as the dequantised DC, level times 8192.
    const int32_t sent = L == 128 ? 255 : std::clamp(L, 1, 254);
    coef[0] = (L == 128 ? 128 : sent) * 8192;
    codes.push_back({8, sent});
    // 0x0101 sets the row 0 and column 0 bits, which mark the DC position.
    m = 0x0101;
    start = 1;
    d = 0;
  }
  int32_t run = 0, pendingRun = -1, pendingLevel = 0;
  for (int p = start; p < 63; ++p) {
    const int n = ZigzagOrder[p];
    int32_t x = coef[n];
    if (x > 0)
      x -= d;
    else if (x < 0)
      x += d;
    // Negative values are scaled as magnitudes and negated, so rounding is toward zero on both
    // sides.
    int32_t level = x > 0 ? int32_t((x * R) >> 20) : -int32_t((-int64_t{x} * R) >> 20);
    if (level == 0) {
      coef[n] = 0;
      ++run;
      continue;
    }
    level = std::clamp(level, -127, 127);
    // Events go out one behind: each new nonzero level flushes the previous one as not-last, so
    // that the final one can be coded as the last event below.
    if (pendingRun >= 0) {
      VlcCode c;
      CodeCoefficientEvent(&c.code, &c.length, pendingRun, pendingLevel);
      codes.push_back(c);
    }
    pendingRun = run;
    pendingLevel = level;
    run = 0;
    *coded = 1;
    m |= CoefficientMask[p];
    // Reconstructed magnitude is qp(2|level| + 1), less 1 when qp is even; qp 4 with level 2 gives
    // 20 - 1 = 19, then it is clamped and prescaled by position.
    int32_t r = qp * (2 * std::abs(level) + 1) - ((qp & 1) ? 0 : 1);
    coef[n] = std::clamp(level < 0 ? -r : r, -2048, 2047) * DequantPrescale[p];
  }
  coef[63] = 0;
  if (pendingRun >= 0) {
    VlcCode c;
    CodeLastCoefficientEvent(&c.code, &c.length, pendingRun, pendingLevel);
    codes.push_back(c);
  }
  *mask = m;
}

TEST(H263Motion, QuantizerMatchesPositionByPositionRule) {
  uint32_t seed = 5;
  for (int trial = 0; trial < 4000; ++trial) {
    // qp cycles through 1..31, intra flips every 31 trials, and spread runs over powers of two up
    // to 16384. Three coefficients in four are zero.
    const int32_t qp = 1 + trial % 31, intra = (trial / 31) & 1;
    const int32_t spread = 1 << (trial % 15);
    int32_t a[64], b[64];
    for (int i = 0; i < 64; ++i) {
      const uint32_t h = Hash(seed++);
      a[i] = b[i] = (h & 3) ? 0 : static_cast<int32_t>(h >> 8) % (spread + 1) - spread / 2;
    }
    // An intra DC of 0..16383 gives L = 0..255 after the shift, which reaches both clamp ends and
    // the 128 case.
    if (intra) a[0] = b[0] = static_cast<int32_t>(Hash(seed++) % 16384);
    VlcCode codes[64];
    int32_t count = 0, maskA = 0, codedA = 0, maskB = 0, codedB = 0;
    QuantizeBlock(a, codes, &count, intra, qp, &maskA, &codedA);
    std::vector<VlcCode> model;
    QuantizeModel(b, model, intra, qp, &maskB, &codedB);
    ASSERT_EQ(0, std::memcmp(a, b, sizeof a)) << trial;
    ASSERT_EQ(maskA, maskB) << trial;
    ASSERT_EQ(codedA, codedB) << trial;
    ASSERT_EQ(static_cast<size_t>(count), model.size()) << trial;
    for (int i = 0; i < count; ++i) {
      ASSERT_EQ(codes[i].code, model[i].code) << trial;
      ASSERT_EQ(codes[i].length, model[i].length) << trial;
    }
  }
}

}  // namespace
}  // namespace norvex::h263::test

namespace norvex::h263::test {
namespace {

TEST(H263Motion, VectorForwardTransformsMatchPlainForms) {
  // The vector kernels are compared only when the processor has AVX2.
  if ((CpuFeatures() & kCpuAvx2) == 0) GTEST_SKIP() << "no AVX2 on this processor";
  const H263Kernels k = H263KernelsFor(CpuFeatures());
  uint32_t seed = 11;
  for (int trial = 0; trial < 2000; ++trial) {
    uint8_t src[8 * 24], pred[64];
    // Flat, extreme and random blocks.
    for (int i = 0; i < 8 * 24; ++i)
      src[i] = trial % 3 == 0 ? uint8_t(Hash(seed++)) : uint8_t(trial % 2 ? 255 : Hash(seed++) % 3);
    // Every fifth trial mirrors the source row into the prediction, which pushes the differences
    // toward the ends of their range.
    for (int i = 0; i < 64; ++i) pred[i] = trial % 5 == 0 ? uint8_t(255 - src[i % 8]) : uint8_t(Hash(seed++));
    int32_t a[64], b[64];
    // Offsets 3 and 5 at stride 24 give unaligned rows.
    H263ForwardDct(src + 3, a, 24);
    k.forwardDct(src + 3, b, 24);
    ASSERT_EQ(0, std::memcmp(a, b, sizeof a)) << trial;
    H263ForwardDctDiff(src + 5, pred, a, 24);
    k.forwardDctDiff(src + 5, pred, b, 24);
    ASSERT_EQ(0, std::memcmp(a, b, sizeof a)) << trial;
  }
}

}  // namespace
}  // namespace norvex::h263::test

namespace norvex::h263::test {
namespace {

TEST(H263Motion, PrefilterFollowsTheRule) {
  // The widths vary, so the tails of the vector loops are exercised.
  for (const int32_t w : {128, 160, 176, 640}) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * 3);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i % 7 == 0 ? 255 * (i % 2) : Hash(uint32_t(i)));
    std::vector<uint8_t> filtered = px;
    PrefilterLuma(filtered.data(), w, 3);
    for (int32_t r = 0; r < 3; ++r) {
      const uint8_t* p = &px[size_t(r) * w];
      const uint8_t* f = &filtered[size_t(r) * w];
      // The first and last pixel of each row pass through unchanged.
      EXPECT_EQ(f[0], p[0]);
      EXPECT_EQ(f[w - 1], p[w - 1]);
      // Interior pixels take (left + 6 centre + right + 4) >> 3; for 10, 20, 30 that is (10 + 120
      // + 30 + 4) >> 3 = 20.
      for (int32_t x = 1; x < w - 1; ++x) ASSERT_EQ(f[x], (p[x - 1] + 6 * p[x] + p[x + 1] + 4) >> 3) << w << " " << x;
    }
  }
}

}  // namespace
}  // namespace norvex::h263::test
