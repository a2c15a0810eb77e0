// The four forward transforms on dense blocks against a model written here from their integer steps,
// and the quantiser's rounding at the edges of its levels and reconstructions.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "codec/h263/h263_bitstream.h"
#include "codec/h263/h263_forward_dct.h"
#include "tests/h263/h263_pictures.h"

namespace norvex::h263::test {
namespace {

// [v]: v / 256 truncated toward zero; Floor256: toward minus infinity.
int32_t Trunc256(int64_t v) { return static_cast<int32_t>(std::trunc(static_cast<double>(v) / 256.0)); }
int32_t Floor256(int64_t v) { return static_cast<int32_t>(std::floor(static_cast<double>(v) / 256.0)); }

std::array<int32_t, 8> ModelFull(const std::array<int32_t, 8>& x) {
  const int32_t s07 = x[0] + x[7], d07 = x[0] - x[7], s16 = x[1] + x[6], d16 = x[1] - x[6];
  const int32_t s25 = x[2] + x[5], d25 = x[2] - x[5], s34 = x[3] + x[4], d34 = x[3] - x[4];
  const int32_t e0 = s07 - s34, e1 = s16 - s25, z = Trunc256(139 * (e0 + e1));
  const int32_t u = Trunc256(98 * (d07 + d16 + d34 - d25)), v = Trunc256(-138 * (d16 + d34));
  const int32_t w = Trunc256(181 * (d07 - d34)), a = u + Trunc256(-334 * (d07 - d25));
  return {s07 + s16 + s25 + s34,         Trunc256(326 * (u - v + w + d25)), z + Trunc256(196 * e0),
          Trunc256(185 * (w - d25 - a)), (s07 + s34) - (s16 + s25),         Trunc256(928 * (d25 - w - a)),
          z - Trunc256(473 * e1),        Trunc256(218 * (v + w + d25 - u))};
}

std::array<int32_t, 8> ModelHalf(int32_t a0, int32_t a1, int32_t a2, int32_t a3) {
  const int32_t e = a0 + a3 - a1 - a2, p = a0 - a3, q = a2 - a1;
  return {2 * (a0 + a1 + a2 + a3),
          Floor256(656 * p - 272 * q),
          Floor256(473 * e),
          Floor256(230 * p + 556 * q),
          0,
          Floor256(-154 * p - 372 * q),
          Floor256(-196 * e),
          Floor256(54 * q - 131 * p)};
}

// Rows, then columns; half: rows 0, 2, 4, 6 at columns 0, 2, 4, 6 only.
std::array<int32_t, 64> Model2D(const int32_t in[8][8], bool half) {
  int32_t rows[8][8] = {};
  for (int r = 0; r < 8; r += half ? 2 : 1) {
    std::array<int32_t, 8> y;
    if (half) {
      y = ModelHalf(in[r][0], in[r][2], in[r][4], in[r][6]);
    } else {
      y = ModelFull({in[r][0], in[r][1], in[r][2], in[r][3], in[r][4], in[r][5], in[r][6], in[r][7]});
    }
    for (int k = 0; k < 8; ++k) rows[r][k] = y[k];
  }
  std::array<int32_t, 64> out{};
  for (int c = 0; c < 8; ++c) {
    std::array<int32_t, 8> y;
    if (half) {
      y = ModelHalf(rows[0][c], rows[2][c], rows[4][c], rows[6][c]);
    } else {
      y = ModelFull({rows[0][c], rows[1][c], rows[2][c], rows[3][c], rows[4][c], rows[5][c], rows[6][c], rows[7][c]});
    }
    for (int k = 0; k < 8; ++k) out[8 * k + c] = y[k];
  }
  return out;
}

TEST(H263ForwardTransform, DenseBlocksMatchTheModel) {
  SelectForwardDct();  // the forms the encoder runs on this processor
  constexpr int32_t kStride = 13;
  for (uint32_t seed = 0; seed < 4; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    // Full-range noise with extremes; the prediction is mostly above the source, so differences are negative.
    uint8_t src[8 * kStride], pred[64];
    for (int i = 0; i < 8 * kStride; ++i) {
      const uint32_t h = Hash(i * 97 + seed * 1000003u);
      src[i] = static_cast<uint8_t>(h % 5 == 0 ? (h & 8 ? 255 : 0) : h >> 24);
    }
    for (int i = 0; i < 64; ++i)
      pred[i] = static_cast<uint8_t>(seed & 1 ? 255 - (Hash(i + seed) & 31) : Hash(i + 77) >> 24);
    int32_t pixels[8][8], diffs[8][8];
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c) {
        pixels[r][c] = src[r * kStride + c];
        diffs[r][c] = pixels[r][c] - pred[8 * r + c];
      }
    const struct {
      const char* name;
      std::array<int32_t, 64> want;
      void (*run)(const uint8_t*, const uint8_t*, int32_t*);
    } forms[] = {
        {"full", Model2D(pixels, false),
         [](const uint8_t* s, const uint8_t*, int32_t* o) { H263ForwardDct(s, o, kStride); }},
        {"full diff", Model2D(diffs, false),
         [](const uint8_t* s, const uint8_t* p, int32_t* o) { H263ForwardDctDiff(s, p, o, kStride); }},
        {"half", Model2D(pixels, true),
         [](const uint8_t* s, const uint8_t*, int32_t* o) { H263ForwardDctHalf(s, o, kStride); }},
        {"half diff", Model2D(diffs, true),
         [](const uint8_t* s, const uint8_t* p, int32_t* o) { H263ForwardDctHalfDiff(s, p, o, kStride); }},
        {"selected full", Model2D(pixels, false),
         [](const uint8_t* s, const uint8_t*, int32_t* o) { gForwardDct(s, o, kStride); }},
        {"selected full diff", Model2D(diffs, false),
         [](const uint8_t* s, const uint8_t* p, int32_t* o) { gForwardDctDiff(s, p, o, kStride); }},
    };
    for (const auto& f : forms) {
      int32_t out[64];
      f.run(src, pred, out);
      for (int i = 0; i < 64; ++i) ASSERT_EQ(out[i], f.want[i]) << f.name << " output " << i;
    }
  }
}

TEST(H263ForwardTransform, QuantiserRoundsAtTheEdges) {
  // One coefficient x at zig-zag position p; level = (|x| - dead zone) x R >> 20 with its sign, and the
  // reconstruction qp (2|level| + 1) (- 1 for even qp), clamped to -2048..2047, times the prescale.
  const struct {
    int32_t intra, qp, position, x;
    int32_t run, level;  // the block's event (level 0: none)
    int32_t coefficient;
  } cases[] = {
      {0, 8, 0, 131, 0, 0, 0},             // 127 x 8192 just below 2^20
      {0, 8, 0, 132, 0, 1, 23 * 1024},     // exactly 2^20
      {0, 8, 0, -132, 0, -1, -23 * 1024},  // magnitude truncated, sign kept
      {0, 2, 0, 64, 0, 1, 5 * 1024},       // dead zone 1: 63 x 32768 < 2^21
      {0, 2, 0, 65, 0, 2, 9 * 1024},
      {1, 3, 1, 144, 0, 2, 15 * 1303},  // 144 x 21845 falls short of 3 x 2^20
      {1, 3, 1, 145, 0, 3, 21 * 1303},
      {1, 30, 1, 1920, 0, 3, 209 * 1303},        // R 2184 (not 2185) keeps 1920 below level 4
      {1, 1, 2, -16000, 1, -127, -255 * 1303},   // level clamped to -127, after one zero position
      {0, 29, 0, 16320, 0, 35, 2047 * 1024},     // 29 x 71 = 2059 clamped to 2047
      {0, 29, 0, -16320, 0, -35, -2048 * 1024},  // and -2059 to -2048
      {0, 1, 62, 16, 62, 1, 3 * 667},            // the last position coded
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "intra " << c.intra << " qp " << c.qp << " p " << c.position << " x " << c.x);
    int32_t coef[64] = {};
    const int n = ZigzagOrder[c.position];
    coef[n] = c.x;
    VlcCode codes[64];
    int32_t count = 0, mask = 0, coded = 0;
    QuantizeBlock(coef, codes, &count, c.intra, c.qp, &mask, &coded);
    EXPECT_EQ(coef[n], c.coefficient);
    EXPECT_EQ(coded, c.level != 0 ? 1 : 0);
    ASSERT_EQ(count, c.intra + (c.level != 0 ? 1 : 0));
    if (c.level == 0) continue;
    int32_t code = 0, length = 0;
    CodeLastCoefficientEvent(&code, &length, c.run, c.level);
    EXPECT_EQ(codes[count - 1].code, code);
    EXPECT_EQ(codes[count - 1].length, length);
  }
}

TEST(H263ForwardTransform, ChromaIsCodedFromEverySecondSampleOfEverySecondRow) {
  // Grey at the samples the half transforms read, noise at all others: the I picture is the grey one.
  // One encoder at a time (the encoders share process-wide state).
  auto code = [](const std::vector<uint8_t>& in) {
    Encoder enc(Header(176, 144, MakeFourCC('I', '4', '2', '0'), 12));
    return enc.ok() ? enc.Compress(1, 2, in) : std::vector<uint8_t>();
  };
  std::vector<uint8_t> flat(176 * 144 * 3 / 2, 128), in = flat;
  for (size_t i = 176 * 144; i < in.size(); ++i) {
    const size_t c = (i - 176 * 144) % (88 * 72);
    if ((c / 88) % 2 || (c % 88) % 2) in[i] = static_cast<uint8_t>(Hash(static_cast<uint32_t>(i)));
  }
  const auto want = code(flat);
  ASSERT_EQ(want.size(), 663u);
  EXPECT_EQ(code(in), want);
}

}  // namespace
}  // namespace norvex::h263::test
