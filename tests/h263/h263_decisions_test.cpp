// The encoder's P-picture decisions: the motion search on planes with known shifts, a model of the
// search run over whole pictures, the refresh counters, and the intra/inter margin.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "codec/h263/h263_bitstream.h"
#include "codec/h263/h263_motion.h"
#include "tests/h263/h263_pictures.h"

namespace norvex::h263::test {
namespace {

// 176x144 holds 11 x 9 = 99 macroblocks, the sizes of the model's vector table and the refresh
// loop.
constexpr int32_t kW = 176, kH = 144;

// A smooth texture defined at any point, so that a picture can be moved by fractions of a pel.
double Texture(double y, double x) {
  // The values stay within 128 ± 100, that is 28..228, so Sample never clips, and Raise's +1 never
  // reaches 255.
  return 128 + 55 * std::sin(0.23 * x + 0.11 * y) + 45 * std::cos(0.19 * y - 0.07 * x + 1.0);
}
uint8_t Sample(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// An encoder of 176x144 whose reference and current luma the test writes, set up as a P picture.
struct Scene {
  // Members initialise in declaration order: s binds to enc's state, so enc must come first.
  Encoder enc{Header(kW, kH, MakeFourCC('I', '4', '2', '0'), 12)};
  std::vector<uint8_t> out = std::vector<uint8_t>(65536);
  H263EncoderState& s = enc.state();
  Scene(int32_t qp, int32_t threshold) {
    BitWriterInit(s.writer, out.data(), kOutputCapacity);
    // Both the picture quantiser and the running quantiser start at qp.
    s.pquant = s.quant = qp;
    s.skipThreshold = threshold;
    const size_t luma = static_cast<size_t>(kW) * kH;
    // luma / 2 bytes from cb covers both quarter-size chroma planes.
    std::fill(s.reference->cb, s.reference->cb + luma / 2, 128);  // chroma equal to the input's
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) ref(y, x) = cur(y, x) = Sample(Texture(y, x));
  }
  uint8_t& cur(int32_t y, int32_t x) { return s.currentInput->y[y * kW + x]; }
  uint8_t& ref(int32_t y, int32_t x) { return s.reference->y[y * kW + x]; }
  // The current macroblock's pixels: the texture moved by (dx, dy) pels.
  void Shift(int32_t row, int32_t col, double dx, double dy) {
    for (int32_t y = 16 * row; y < 16 * row + 16; ++y)
      for (int32_t x = 16 * col; x < 16 * col + 16; ++x) cur(y, x) = Sample(Texture(y + dy, x + dx));
  }
  // Raises the first n pixels of the macroblock by 1 (none of them is 255).
  void Raise(int32_t row, int32_t col, int32_t n) {
    // Each raised pixel adds exactly 1 to the SAD at the matching position, so raising 199 pixels
    // gives a SAD of 199.
    for (int32_t i = 0; i < n; ++i) ++cur(16 * row + i / 16, 16 * col + i % 16);
  }
  int32_t Search(int32_t row, int32_t col, uint8_t* prediction) {
    // SearchMotion reads the macroblock position from the state, so row and column are set before
    // the call.
    s.mbY = row;
    s.mbX = col;
    int32_t decision = 0;
    SearchMotion(s, &decision, prediction);
    return decision;
  }
};

TEST(H263Decisions, SearchFindsKnownShifts) {
  const struct {
    const char* what;
    int32_t row, col;
    double dx, dy;  // the content's move in pels
    int32_t threshold, raised;
    int32_t decision, vx, vy;  // vector in half-pels
    int32_t sad;               // -1: not pinned
  } cases[] = {
      {"unmoved", 4, 5, 0, 0, 200, 0, kDecisionSkip, 0, 0, 0},
      {"SAD just below the threshold skips", 4, 5, 0, 0, 200, 199, kDecisionSkip, 0, 0, 199},
      {"SAD at the threshold searches", 4, 5, 0, 0, 200, 200, kDecisionSearched, 0, 0, 200},
      {"found below the threshold stops", 4, 5, 2, 1, 200, 199, kDecisionVectorOnly, 4, 2, 199},
      {"found at the threshold goes on", 4, 5, 2, 1, 200, 200, kDecisionSearched, 4, 2, 200},
      {"diagonal move", 4, 5, 3, -2, 200, 0, kDecisionVectorOnly, 6, -4, 0},
      {"the range's corner", 4, 5, -7, 7, 200, 0, kDecisionVectorOnly, -14, 14, 0},
      {"beyond the range stops at 7 pels", 4, 5, 9, 0, 200, 0, kDecisionSearched, 15, 2, -1},
      {"half pel right", 4, 5, 2.5, 0, 0, 0, kDecisionSearched, 5, 0, -1},
      {"half pel diagonal", 4, 5, -1.5, 1.5, 0, 0, kDecisionSearched, -3, 3, -1},
      {"top-left corner tests no negative position", 0, 0, -3, -3, 200, 0, kDecisionSearched, 0, 0, -1},
      {"bottom-right corner tests no positive position", 8, 10, 4, 4, 200, 0, kDecisionSearched, 0, 0, -1},
      {"first row: no refinement", 0, 5, 0.6, 0, 0, 0, kDecisionSearched, 2, 0, -1},
      {"second row: refinement", 1, 5, 0.6, 0, 0, 0, kDecisionSearched, 1, 0, -1},
      {"Y = H - 17 takes no downward half", 8, 5, 0, -0.6, 0, 0, kDecisionSearched, 1, -2, -1},
      {"Y = H - 33 does", 7, 5, 0, -0.6, 0, 0, kDecisionSearched, 0, -1, -1},
  };
  // Each case builds its own Scene, so no vector from an earlier case enters the median
  // prediction.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scene scene(8, c.threshold);
    scene.Shift(c.row, c.col, c.dx, c.dy);
    scene.Raise(c.row, c.col, c.raised);
    alignas(16) uint8_t prediction[kPredictionBytes];
    EXPECT_EQ(scene.Search(c.row, c.col, prediction), c.decision);
    const MotionRecord& r = CurrentRecord(scene.s);
    // The record keeps whole pels and a half part apart. 2 * mv + half gives the vector in
    // half-pels: 7 pels plus a half is 15.
    EXPECT_EQ(2 * r.mvX + r.halfX, c.vx);
    EXPECT_EQ(2 * r.mvY + r.halfY, c.vy);
    if (c.sad >= 0) {
      EXPECT_EQ(r.sad, c.sad);
    }
  }
}

// The search as its rules state it, run over the planes of a scene.
constexpr const char* kPattern[9] = {"111100100", "111000000", "111001001", "100100100", "111101111",
                                     "001001001", "100100111", "000000111", "001001111"};

struct Outcome {
  int32_t decision, vx, vy, sad, predX, predY;
  std::array<uint8_t, 256> luma;  // the half-pel prediction, row by row (when a half part is set)
};

// vectors holds each finished macroblock's half-pel vector for the median predictor, so Run must
// be called in the same raster order as the encoder.
struct SearchModel {
  const uint8_t* cur;
  const uint8_t* ref;
  int32_t T;
  int32_t vectors[9][11][2] = {};  // half-pel vectors of the macroblocks done

  int32_t Sad(int32_t y0, int32_t x0, int32_t Y, int32_t X) const {
    int32_t sum = 0;
    for (int r = 0; r < 16; ++r)
      for (int c = 0; c < 16; ++c) sum += std::abs(cur[(y0 + r) * kW + x0 + c] - ref[(Y + r) * kW + X + c]);
    return sum;
  }
  // This is the middle of three values: for (1, 5, 3), max(1, min(5, 3)) = 3.
  static int32_t Median(int32_t a, int32_t b, int32_t c) {
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
  }

  Outcome Run(int32_t row, int32_t col) {
    Outcome o{};
    for (int k = 0; k < 2; ++k) {
      // At column 0 the left candidate is 0. On row 0, above and above-right take the left value.
      // In the last column, above-right is 0.
      const int32_t left = col > 0 ? vectors[row][col - 1][k] : 0;
      const int32_t above = row > 0 ? vectors[row - 1][col][k] : left;
      const int32_t aboveRight = row == 0 ? left : col + 1 < 11 ? vectors[row - 1][col + 1][k] : 0;
      (k ? o.predY : o.predX) = Median(left, above, aboveRight);
    }
    const int32_t y0 = 16 * row, x0 = 16 * col;
    // The zero vector is tested first. A SAD below T ends the search as a skip with vector 0.
    int32_t best = Sad(y0, x0, y0, x0), dy = 0, dx = 0;
    o.sad = best;
    o.decision = kDecisionSkip;
    if (best >= T) {
      o.decision = kDecisionSearched;
      for (int p = 4;;) {
        const int32_t cy = dy, cx = dx;
        int improved = -1;
        // The loop condition stops the scan of the pattern as soon as a vector-only result is
        // found.
        for (int k = 0; k < 9 && o.decision == kDecisionSearched; ++k) {
          const int32_t Y = y0 + cy + k / 3 - 1, X = x0 + cx + k % 3 - 1;
          // Positions stay within ±7 of the macroblock and inside the picture, so no block is read
          // outside.
          if (kPattern[p][k] == '0' || Y < std::max(0, y0 - 7) || Y > std::min(y0 + 7, kH - 16) ||
              X < std::max(0, x0 - 7) || X > std::min(x0 + 7, kW - 16))
            continue;
          const int32_t A = Sad(y0, x0, Y, X);
          // Only a strictly smaller SAD moves the centre, so a tie keeps the earlier position. The
          // coarse band in the whole-picture test creates such ties.
          if (A >= best) continue;
          best = A;
          dy = Y - y0;
          dx = X - x0;
          improved = k;
          if (A < T) o.decision = kDecisionVectorOnly;
        }
        // The search ends when no neighbour improves, or at once when a SAD under T was found.
        if (improved < 0 || o.decision == kDecisionVectorOnly) break;
        p = improved;
      }
    }
    o.sad = best;
    o.vx = 2 * dx;
    o.vy = 2 * dy;
    const int32_t Y = y0 + dy, X = x0 + dx;
    // The half-pel step runs only after a completed search, and never when the chosen block
    // touches row 0 or column 0.
    if (o.decision == kDecisionSearched && Y != 0 && X != 0) Refine(y0, x0, Y, X, o);
    vectors[row][col][0] = o.vx;
    vectors[row][col][1] = o.vy;
    return o;
  }

  // The half-pel grid around (Y, X), sample by sample, reading only pixels inside the picture.
  int32_t Grid(int32_t Y, int32_t X, int32_t gy, int32_t gx) const {
    auto P = [&](int32_t m, int32_t n) {
      const int32_t y = Y - 1 + m, x = X - 1 + n;
      EXPECT_TRUE(y >= 0 && y < kH && x >= 0 && x < kW) << "grid reads outside at " << y << ", " << x;
      // The clamp only keeps the model in bounds. A read outside is reported by the EXPECT above.
      return static_cast<int32_t>(ref[std::clamp(y, 0, kH - 1) * kW + std::clamp(x, 0, kW - 1)]);
    };
    const int32_t m = gy / 2, n = gx / 2;
    if (gy % 2 == 0 && gx % 2 == 0) return P(m, n);
    if (gy % 2 == 0) return (P(m, n) + P(m, n + 1) + 1) >> 1;
    if (gx % 2 == 0) return (P(m, n) + P(m + 1, n) + 1) >> 1;
    return (P(m, n) + P(m, n + 1) + P(m + 1, n) + P(m + 1, n + 1) + 2) >> 2;
  }

  void Refine(int32_t y0, int32_t x0, int32_t Y, int32_t X, Outcome& o) const {
    int32_t bestHy = 0, bestHx = 0;
    for (int hy = -1; hy <= 1; ++hy)
      for (int hx = -1; hx <= 1; ++hx) {
        // A positive half step needs Y + 17 < kH, so Y = H - 17 takes none and Y = H - 33 may.
        if ((hy == 0 && hx == 0) || (hy < 0 && Y == 0) || (hy > 0 && Y + 17 >= kH) || (hx < 0 && X == 0) ||
            (hx > 0 && X + 17 >= kW))
          continue;
        int32_t sum = 0;
        for (int r = 0; r < 16; ++r)
          for (int c = 0; c < 16; ++c)
            sum += std::abs(cur[(y0 + r) * kW + x0 + c] - Grid(Y, X, 2 + hy + 2 * r, 2 + hx + 2 * c));
        // A strictly smaller sum in scan order (hy, then hx, from -1 to 1) wins, so the first of
        // equal sums is kept.
        if (sum < o.sad) {
          o.sad = sum;
          bestHy = hy;
          bestHx = hx;
        }
      }
    o.vx += bestHx;
    o.vy += bestHy;
    if (bestHx != 0 || bestHy != 0)
      for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) o.luma[16 * r + c] = Grid(Y, X, 2 + bestHy + 2 * r, 2 + bestHx + 2 * c);
  }
};

TEST(H263Decisions, SearchFollowsItsRulesOverWholePictures) {
  EXPECT_EQ(std::string(kPattern[0]).size(), 9u);
  for (int p = 0; p < 9; ++p)
    for (int k = 0; k < 9; ++k) EXPECT_EQ(SearchPatternTable[p][k], kPattern[p][k] - '0') << p << " " << k;
  // With threshold 0 no SAD is below it, so nothing skips or stops early. That is why the check
  // below is limited to thresholds above 0.
  for (const int32_t threshold : {0, 200, 496}) {
    SCOPED_TRACE(testing::Message() << "threshold " << threshold);
    Scene scene(8, threshold);
    // Each macroblock moved by up to 9 pels in each direction, some by fractions, some with noise; a band
    // of coarse reference levels gives ties.
    uint32_t seed = 1 + threshold;
    for (int32_t row = 0; row < 9; ++row)
      for (int32_t col = 0; col < 11; ++col) {
        const uint32_t h = Hash(seed++);
        // Whole moves run from -9 to 9 pels, with 0, 0.25, 0.5 or 0.75 added. Some therefore fall
        // beyond the ±7 range.
        const double dx = static_cast<int32_t>(h % 19) - 9 + ((h >> 8) % 4) * 0.25;
        const double dy = static_cast<int32_t>((h >> 12) % 19) - 9 + ((h >> 20) % 4) * 0.25;
        const bool still = (h >> 24) % 5 == 0;
        if (!still) scene.Shift(row, col, dx, dy);
        // The noise amplitude is 0, 4 or 8 per macroblock.
        const int32_t noise = (h >> 27) % 3 * 4;
        for (int32_t i = 0; noise && i < 256; ++i) {
          uint8_t& v = scene.cur(16 * row + i / 16, 16 * col + i % 16);
          v = Sample(v + static_cast<int32_t>(Hash(seed++) % (noise + 1)) - noise / 2);
        }
      }
    for (int32_t y = 64; y < 96; ++y)
      for (int32_t x = 0; x < kW; ++x) scene.ref(y, x) = static_cast<uint8_t>(scene.ref(y, x) / 40 * 40);
    SearchModel model{scene.s.currentInput->y, scene.s.reference->y, threshold};
    int counts[100] = {};
    for (int32_t row = 0; row < 9; ++row)
      for (int32_t col = 0; col < 11; ++col) {
        SCOPED_TRACE(testing::Message() << "macroblock " << row << ", " << col);
        alignas(16) uint8_t prediction[kPredictionBytes];
        const int32_t decision = scene.Search(row, col, prediction);
        const Outcome want = model.Run(row, col);
        const MotionRecord& r = CurrentRecord(scene.s);
        ASSERT_EQ(decision, want.decision);
        ASSERT_EQ(2 * r.mvX + r.halfX, want.vx);
        ASSERT_EQ(2 * r.mvY + r.halfY, want.vy);
        ASSERT_EQ(r.sad, want.sad);
        ASSERT_EQ(r.predX, want.predX);
        ASSERT_EQ(r.predY, want.predY);
        ++counts[decision];
        if (r.halfX == 0 && r.halfY == 0) continue;
        for (int i = 0; i < 256; ++i)
          ASSERT_EQ(prediction[64 * ((i / 128) * 2 + (i % 16) / 8) + 8 * ((i / 16) % 8) + i % 8], want.luma[i]) << i;
      }
    // Every decision occurs where the threshold allows it.
    EXPECT_GT(counts[kDecisionSearched], 10);
    if (threshold > 0) {
      // The product is positive only if both skips and vector-only results occurred.
      EXPECT_GT(counts[kDecisionSkip] * counts[kDecisionVectorOnly], 0);
    }
  }
}

TEST(H263Decisions, RefreshCounterForcesIntraOnlyAtExactly99) {
  enum Content { kUnmoved, kMoved, kChanged, kFaint, kFlat };
  const struct {
    Content content;
    int32_t qp, counter;
    int32_t decision, type, counterAfter;
  } cases[] = {
      {kUnmoved, 8, 99, kDecisionSkip, kMbInter, 100},       // skips and vector-only codings count
      {kMoved, 8, 99, kDecisionVectorOnly, kMbInter, 100},   // but never force
      {kChanged, 4, 99, kDecisionSearched, kMbIntra, 0},     // a completed search at 99 forces
      {kChanged, 4, 98, kDecisionSearched, kMbInter, 99},    // a coded inter macroblock counts
      {kChanged, 4, 100, kDecisionSearched, kMbInter, 101},  // past 99 nothing forces
      {kFaint, 31, 99, kDecisionSearched, kMbIntra, 0},
      {kFaint, 31, 50, kDecisionSearched, kMbInter, 50},  // no block coded: not counted
      {kFlat, 8, 10, kDecisionSearched, kMbIntra, 0},     // intra by the margin restarts the count
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "content " << c.content << " counter " << c.counter);
    Scene scene(c.qp, SkipThreshold(c.qp));
    for (int32_t i = 0; i < 256; ++i) {
      // Pixels 64..79 by 80..95 are macroblock (4, 5), the one searched below. h runs 0..24, so
      // kChanged adds -12..12 and kFaint adds ±3 or ±4.
      const int32_t y = 64 + i / 16, x = 80 + i % 16, h = static_cast<int32_t>(Hash(i) % 25);
      if (c.content == kChanged) scene.cur(y, x) = Sample(scene.cur(y, x) + h - 12.0);
      if (c.content == kFaint) scene.cur(y, x) = Sample(scene.cur(y, x) + (h % 2 ? 1 : -1) * (3 + h % 4 / 2));
      // Alternating 100 and 101 lies far from the texture, so the intra/inter margin, not the
      // counter, picks intra.
      if (c.content == kFlat) scene.cur(y, x) = static_cast<uint8_t>(100 + i % 2);
    }
    if (c.content == kMoved) scene.Shift(4, 5, 2, 1);
    scene.s.refresh[4][5] = c.counter;
    alignas(16) uint8_t prediction[kPredictionBytes];
    const int32_t decision = scene.Search(4, 5, prediction);
    EXPECT_EQ(decision, c.decision);
    // The decision is applied here, and this step sets the macroblock type and updates the refresh
    // counter.
    EncodeInterMacroblock(scene.s, decision, prediction);
    const MotionRecord& r = CurrentRecord(scene.s);
    EXPECT_EQ(r.type, c.type);
    EXPECT_EQ(scene.s.refresh[4][5], c.counterAfter);
    if (c.type == kMbIntra) {
      EXPECT_EQ(std::abs(r.mvX) + std::abs(r.mvY) + std::abs(r.halfX) + std::abs(r.halfY), 0);
    }
  }
}

TEST(H263Decisions, PicturesForceOneMacroblockAfterAnotherFromTheCountersStart) {
  // Fresh noise on a strong texture: every macroblock of every P picture completes its search and codes
  // inter, so macroblock k (starting at 98 - k) is forced in P picture k + 2 and nowhere earlier.
  Encoder enc(Header(kW, kH, MakeFourCC('I', '4', '2', '0'), 12));
  ASSERT_TRUE(enc.ok());
  auto picture = [](uint32_t t) {
    std::vector<uint8_t> in(kW * kH * 3 / 2, 128);
    for (int32_t i = 0; i < kW * kH; ++i)
      in[i] = Sample(Texture(i / kW, i % kW) + static_cast<int32_t>(Hash(i * 31 + t * 7919) % 49) - 24.0);
    return in;
  };
  ASSERT_FALSE(enc.Compress(1, 4, picture(0)).empty());
  for (int32_t n = 1; n <= 5; ++n) {
    ASSERT_FALSE(enc.Compress(0, 4, picture(n)).empty());
    for (int32_t k = 0; k < 99; ++k) {
      const int32_t type = enc.state().mb[k / 11][k % 11].sub[0].type;
      ASSERT_EQ(type, k == n - 2 ? kMbIntra : kMbInter) << "P picture " << n << ", macroblock " << k;
      // Forced in picture k + 2, counted from 0 since.
      const int32_t counter = k <= n - 2 ? n - 2 - k : 98 - k + n;
      ASSERT_EQ(enc.state().refresh[k / 11][k % 11], counter) << "P picture " << n << ", macroblock " << k;
    }
  }
}

TEST(H263Decisions, IntraWhenTheDeviationIsMoreThan500BelowTheSad) {
  // 192 pixels of 11 and 64 of 10: the mean 10.75 rounds down to 10, so the deviation is 192.
  Scene scene(8, 200);
  // Rows 48..63 and columns 32..47 are macroblock (3, 2), matching mbY and mbX below.
  for (int32_t i = 0; i < 256; ++i) scene.cur(48 + i / 16, 32 + i % 16) = static_cast<uint8_t>(i < 192 ? 11 : 10);
  scene.s.mbY = 3;
  scene.s.mbX = 2;
  // The deviation 192 plus 500 is 692. A SAD of 692 is not more than 500 above it, so the result
  // is inter. 693 is, so it is intra. A SAD of 0 stays inter.
  for (const auto& [sad, type] : {std::pair{692, kMbInter}, {693, kMbIntra}, {0, kMbInter}}) {
    CurrentRecord(scene.s).sad = sad;
    ChooseIntraOrInter(scene.s, &scene.cur(48, 32));
    EXPECT_EQ(CurrentRecord(scene.s).type, type) << sad;
  }
}

}  // namespace
}  // namespace norvex::h263::test
