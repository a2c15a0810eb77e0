// The still-image steps on small non-uniform pictures: each against a model of its arithmetic written
// here (integer forms of the table constants where the steps use doubles), and the rules at their edges
// with values worked out by hand.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "codec/camera/still/still_steps.h"
#include "tests/camera/still/still_test_util.h"

namespace {

using namespace norvex::still;
using stilltest::Context;
using Bytes = std::vector<uint8_t>;

Bytes Random(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (uint8_t& v : b) v = static_cast<uint8_t>(rng());
  return b;
}

int Clamp255(int64_t v) { return v < 0 ? 0 : v > 255 ? 255 : int(v); }
// n / d rounded half away from zero (d > 0).
int64_t RoundDiv(int64_t n, int64_t d) { return n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d); }

TEST(StillRules, ClampTables) {
  auto c = Context(2, 2);
  const int16_t* s = SignedClamp(c.get());
  const uint8_t* u = SampleClamp(c.get());
  const std::pair<int, int> signedCases[] = {{-384, -128}, {-129, -128}, {-128, -128}, {-1, -1},  {0, 0},
                                             {127, 127},   {128, 128},   {129, 128},   {383, 128}};
  for (const auto& [i, v] : signedCases) EXPECT_EQ(s[i], v) << i;
  const std::pair<int, int> sampleCases[] = {{-256, 0}, {-1, 0}, {0, 0}, {1, 1}, {255, 255}, {256, 255}, {511, 255}};
  for (const auto& [i, v] : sampleCases) EXPECT_EQ(u[i], v) << i;
}

TEST(StillRules, MosaicToGreyEveryPixel) {
  for (const auto& [W, H] : {std::pair{8, 6}, std::pair{10, 4}}) {
    const Bytes cells = Random(size_t(W) * H, uint32_t(W));
    auto s = [&](int y, int x) { return int(cells[y * W + x]); };
    auto c = Context(W, H);
    Bytes out(3 * W * H, 0);
    MosaicToGrey(c.get(), out.data(), cells.data());
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        int v;
        if (((x ^ y) & 1) == 0)
          v = s(y, x);
        else if (y == 0)
          v = x < W - 1 ? (s(0, x - 1) + s(0, x + 1) + 1) >> 1 : s(0, W - 2);
        else if (y == H - 1)
          v = x == 0 ? (s(H - 1, 1) + s(H - 2, 0) + 1) >> 1 : (s(H - 1, x - 1) + s(H - 1, x + 1) + 1) >> 1;
        else if (y & 1)
          v = x == 0 ? (s(y - 1, 0) + s(y + 1, 0) + 1) >> 1
                     : (s(y - 1, x) + s(y + 1, x) + s(y, x - 1) + s(y, x + 1) + 2) >> 2;
        else
          v = x < W - 1 ? (s(y, x - 1) + s(y, x + 1) + s(y - 1, x) + s(y + 1, x) + 2) >> 2
                        : (s(y, W - 2) + s(y - 1, W - 1) + 1) >> 1;
        const uint8_t* p = &out[3 * (y * W + x)];
        ASSERT_EQ((Bytes{p[0], p[1], p[2]}), (Bytes(3, uint8_t(v)))) << W << "x" << H << " at " << y << "," << x;
      }
    }
  }
}

// The two-pixel border of DemosaicGRBG: guide rows for rows 0, 1, H-2, H-1, nearest samples in the
// outer columns of the rows between.
TEST(StillRules, DemosaicBorderEveryPixel) {
  for (const auto& [W, H] : {std::pair{10, 8}, std::pair{8, 6}}) {
    const Bytes m = Random(size_t(W) * H, uint32_t(W * H));
    auto s = [&](int y, int x) { return int(m[y * W + x]); };
    auto avg = [](int a, int b) { return (a + b) >> 1; };
    auto c = Context(W, H);
    Bytes out(3 * W * H, 0);
    DemosaicGRBG(c.get(), out.data(), m.data());
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        std::array<int, 3> e;  // B, G, R
        if (y < 2 || y >= H - 2) {
          const int g = y == 0 ? 1 : y == 1 ? 2 : y == H - 2 ? H - 3 : H - 2;
          if ((y & 1) == 0) {
            if (x == 0)
              e = {s(g, 0), s(y, 0), s(y, 1)};
            else if (x == W - 1)
              e = {s(g, W - 2), s(y, W - 2), s(y, W - 1)};
            else if (x & 1)
              e = {avg(s(g, x - 1), s(g, x + 1)), avg(s(y, x - 1), s(y, x + 1)), s(y, x)};
            else
              e = {s(g, x), s(y, x), avg(s(y, x - 1), s(y, x + 1))};
          } else {
            if (x == 0)
              e = {s(y, 0), s(y, 1), s(g, 1)};
            else if (x == W - 1)
              e = {s(y, W - 2), s(y, W - 1), s(g, W - 1)};
            else if (x & 1)
              e = {avg(s(y, x - 1), s(y, x + 1)), s(y, x), s(g, x)};
            else
              e = {s(y, x), avg(s(y, x - 1), s(y, x + 1)), avg(s(g, x - 1), s(g, x + 1))};
          }
        } else if (x < 2 || x >= W - 2) {
          if ((y & 1) == 0)
            e = x < 2 ? std::array{s(y + 1, 0), s(y, 0), s(y, 1)}
                      : std::array{s(y + 1, W - 2), s(y, W - 2), s(y, W - 1)};
          else if (x < 2)
            e = {s(y, 0), s(y, 1), s(y + 1, 1)};
          else
            e = {s(y, W - 2), s(y, W - 1), s(y + 1, x == W - 2 ? W - 3 : W - 1)};
        } else {
          continue;
        }
        const uint8_t* p = &out[3 * (y * W + x)];
        ASSERT_EQ((std::array<int, 3>{p[0], p[1], p[2]}), e) << W << "x" << H << " at " << y << "," << x;
      }
    }
  }
}

// The colour transforms with their tables in integers: each constant times 1000 (RGB to YUV, rounded
// half away from zero) or times 100000 (YUV to RGB, truncated toward zero).
TEST(StillRules, ColourTransformsEveryPixel) {
  const int W = 32, H = 16;
  auto c = Context(W, H);
  const Bytes rgb = Random(3 * W * H, 21);
  Bytes yuv(W * H * 3 / 2, 0);
  RgbToYuv420(c.get(), yuv.data(), rgb.data());
  const int64_t k[3][3] = {{1224704, 2404352, 466944}, {-614400, -1228800, 1843200}, {1792000, -1536000, -256000}};
  const int64_t offset[3] = {2048, 128 * 4096, 128 * 4096};
  auto level = [&](int o, const uint8_t* p) {  // p: B, G, R
    const int64_t sum =
        RoundDiv(p[2] * k[o][0], 1000) + RoundDiv(p[1] * k[o][1], 1000) + RoundDiv(p[0] * k[o][2], 1000) + offset[o];
    return Clamp255(sum >> 12);
  };
  auto value = [&](int o, int x, int y) { return level(o, &rgb[3 * (y * W + x)]); };
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) ASSERT_EQ(yuv[y * W + x], value(0, x, y)) << y << "," << x;
  for (int o : {1, 2}) {
    const uint8_t* plane = yuv.data() + (o == 1 ? W * H : W * H * 5 / 4);
    for (int by = 0; by < H / 2; ++by) {
      for (int bx = 0; bx < W / 2; ++bx) {
        const int sum = value(o, 2 * bx, 2 * by) + value(o, 2 * bx + 1, 2 * by) + value(o, 2 * bx, 2 * by + 1) +
                        value(o, 2 * bx + 1, 2 * by + 1);
        ASSERT_EQ(plane[by * W / 2 + bx], (sum + 2) >> 2) << o << " " << by << "," << bx;
      }
    }
  }
  // A block whose four U values sum to 2 mod 4: the mean rounds up.
  {
    auto one = Context(2, 2);
    Bytes block(12), planes(6);
    for (int i = 0; i < 4; ++i) block[3 * i] = uint8_t(i < 2 ? 15 : 17), block[3 * i + 1] = 200, block[3 * i + 2] = 90;
    RgbToYuv420(one.get(), planes.data(), block.data());
    int sum = 0;
    for (int i = 0; i < 4; ++i) sum += level(1, &block[3 * i]);
    ASSERT_EQ(sum % 4, 2);
    EXPECT_EQ(planes[4], (sum + 2) >> 2);
  }

  const Bytes planes = Random(W * H * 3 / 2, 22);
  Bytes back(3 * W * H, 0);
  Yuv420ToRgb(c.get(), back.data(), planes.data());
  auto term = [](int64_t k100000, int j) { return k100000 * (j - 128) / 100000; };
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const int ci = (y / 2) * (W / 2) + x / 2;
      const int u = planes[W * H + ci], v = planes[W * H * 5 / 4 + ci], Y = planes[y * W + x];
      const int64_t dR = (term(651755520, v) + term(-13230080, u)) / 4096;
      const int64_t dG = (term(-331284480, v) + term(-149778432, u)) / 4096;
      const int64_t dB = term(805957632, u) / 4096;
      const uint8_t* p = &back[3 * (y * W + x)];
      ASSERT_EQ((std::array<int, 3>{p[0], p[1], p[2]}),
                (std::array<int, 3>{Clamp255(Y + dB), Clamp255(Y + dG), Clamp255(Y + dR)}))
          << y << "," << x;
    }
  }
}

TEST(StillRules, SharpenLumaEveryPixel) {
  static constexpr int K[5][5] = {
      {2, 4, 5, 4, 2}, {4, 9, 12, 9, 4}, {5, 12, 15, 12, 5}, {4, 9, 12, 9, 4}, {2, 4, 5, 4, 2}};
  const int W = 12, H = 10;
  for (int threshold : {0, 6, 18}) {
    std::mt19937 rng(uint32_t(threshold) + 3);
    Bytes plane(W * H);
    for (uint8_t& v : plane) v = uint8_t(rng() % 5 == 0 ? rng() : 90 + rng() % 60);
    const Bytes src = plane;
    auto c = Context(W, H);
    SharpenLuma(c.get(), plane.data(), 6, threshold);
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        int e = src[y * W + x];
        if (y >= 2 && y < H - 2 && x >= 2 && x < W - 2) {
          int sum = 0;
          for (int i = -2; i <= 2; ++i)
            for (int j = -2; j <= 2; ++j) sum += K[i + 2][j + 2] * src[(y + i) * W + x + j];
          const int d = (159 * e - sum + 80) / 159;
          if (std::abs(d) >= threshold) e = Clamp255(e + d * 6 / 16);
        }
        ASSERT_EQ(plane[y * W + x], e) << threshold << " at " << y << "," << x;
      }
    }
  }
  // A spike 10 above a flat 100: d = 9, changed at threshold 9 (to 113), kept at 10.
  for (const auto& [threshold, value] : {std::pair{9, 113}, std::pair{10, 110}}) {
    auto c = Context(9, 9);
    Bytes p(81, 100);
    p[40] = 110;
    SharpenLuma(c.get(), p.data(), 6, threshold);
    EXPECT_EQ(p[40], value) << threshold;
  }
}

TEST(StillRules, SmoothChromaEveryPixel) {
  for (const auto& [W, H] : {std::pair{10, 8}, std::pair{8, 2}}) {
    const Bytes src = Random(size_t(W) * H * 3 / 2, uint32_t(H));
    Bytes dst(src.size(), 0);
    auto c = Context(W, H);
    SmoothChroma(c.get(), dst.data(), src.data());
    const int cw = W / 2, ch = H / 2;
    ASSERT_TRUE(std::equal(src.begin(), src.begin() + W * H, dst.begin()));
    for (int plane : {W * H, W * H * 5 / 4}) {
      auto s = [&](int y, int x) { return int(src[plane + y * cw + x]); };
      for (int y = 0; y < ch; ++y) {
        for (int x = 0; x < cw; ++x) {
          int e = s(y, x);
          if (x > 0 && x < cw - 1) {
            const int across = s(y, x - 1) + s(y, x) + s(y, x + 1);
            e = (y == 0 || y == ch - 1) ? across / 3 : (across + s(y - 1, x) + s(y + 1, x)) / 5;
          }
          ASSERT_EQ(dst[plane + y * cw + x], e) << W << "x" << H << " plane " << plane << " at " << y << "," << x;
        }
      }
    }
  }
}

// The reduced raw rebuild against its rules on random rows, then the edges of the diagonal choice.
TEST(StillRules, ExpandReducedRawEveryPixel) {
  const int W = 10, H = 6;
  std::mt19937 rng(8);
  Bytes src(W * H * 3 / 4);
  for (uint8_t& v : src) v = uint8_t(rng() % 3 == 0 ? rng() : 100 + rng() % 24);
  Bytes out(W * H, 0);
  ExpandReducedRaw(out.data(), src.data(), W, H);
  auto full = [&](int k) { return &src[k * (W + W / 2)]; };
  for (int k = 0; k < H / 2; ++k) {
    const uint8_t* above = full(k);
    const uint8_t* half = above + W;
    const bool last = k == H / 2 - 1;
    const uint8_t* below = last ? nullptr : full(k + 1);
    ASSERT_TRUE(std::equal(above, above + W, &out[2 * k * W])) << k;
    for (int i = 0; i < W; i += 2) {
      ASSERT_EQ(out[(2 * k + 1) * W + i], half[i / 2]) << k << "," << i;
      int e;
      if (last) {
        e = above[i];
      } else if (i == W - 2) {
        e = (above[W - 2] + below[W - 2] + 1) >> 1;
      } else {
        const int b = above[i], ee = above[i + 2], cc = below[i], a = below[i + 2];
        const int d1 = std::abs(a - b), d2 = std::abs(ee - cc);
        e = d1 > d2 + 10 ? (cc + ee + 1) >> 1 : d2 > d1 + 10 ? (a + b + 1) >> 1 : (a + b + cc + ee + 2) >> 2;
      }
      ASSERT_EQ(out[(2 * k + 1) * W + i + 1], e) << k << "," << i + 1;
    }
  }

  // The first missing green of a 4 x 4 picture from its diagonals b (above-left), e (above-right),
  // c (below-left), a (below-right), d1 = |a - b|, d2 = |e - c|; the last column (e + a + 1) >> 1.
  struct Case {
    uint8_t b, e, c, a;
    int green, lastColumn;
  };
  const Case cases[] = {
      {100, 62, 62, 110, 84, 86},   // d1 = d2 + 10: the four, (334 + 2) >> 2
      {100, 62, 63, 111, 84, 87},   // d1 = d2 + 10 again
      {100, 62, 63, 112, 63, 87},   // d1 = d2 + 11: c and e, (125 + 1) >> 1
      {100, 60, 71, 101, 83, 81},   // d2 = d1 + 10: the four
      {100, 60, 72, 101, 101, 81},  // d2 = d1 + 11: a and b, (201 + 1) >> 1
  };
  for (const Case& k : cases) {
    const Bytes reduced = {k.b, 1, k.e, 2, 30, 40, k.c, 3, k.a, 4, 50, 60};
    Bytes rebuilt(16, 0);
    ExpandReducedRaw(rebuilt.data(), reduced.data(), 4, 4);
    EXPECT_EQ(rebuilt[5], k.green) << int(k.a) << " " << int(k.c);
    EXPECT_EQ(rebuilt[7], k.lastColumn) << int(k.a) << " " << int(k.c);
    EXPECT_EQ((Bytes(rebuilt.begin() + 12, rebuilt.end())), (Bytes{50, k.c, 60, k.a}));
  }
}

TEST(StillRules, ComponentsToMosaicEveryCell) {
  const int W = 8, H = 6;
  const Bytes cells = Random(W * H, 31);
  auto c = Context(W, H);
  Bytes out(W * H, 0);
  ComponentsToMosaic(c.get(), out.data(), cells.data());
  auto C = [](double x) { return Clamp255(static_cast<int16_t>(std::trunc(x + 0.5))); };
  for (int y = 0; y < H; y += 2) {
    for (int x = 0; x < W; x += 2) {
      const int Y1 = cells[y * W + x], Cb = cells[y * W + x + 1], Cr = cells[(y + 1) * W + x],
                Y2 = cells[(y + 1) * W + x + 1];
      const int G1 = C(1.0329 * Y1 - 0.3669 * (Cb - 128) - 0.6957 * (Cr - 128));
      const int R = C(1.0562 * Y1 - 0.0467 * (Cb - 128) + 1.3913 * (Cr - 128));
      const int B = C(1.7561 * (Cb - 128) + 0.9756 * Y1);
      const int G2 = C(1.7778 * Y2 - 0.5 * R - 0.2222 * B);
      EXPECT_EQ(
          (std::array<int, 4>{out[y * W + x], out[y * W + x + 1], out[(y + 1) * W + x], out[(y + 1) * W + x + 1]}),
          (std::array<int, 4>{G1, R, B, G2}))
          << y << "," << x;
    }
  }
}

// The three matrices with their tables in integers: diagonal 1.6 = 65536 / 10 per level in 4096ths,
// -0.3 = -12288 / 10, 1.4 = 57344 / 10, -0.2 = -8192 / 10, each rounded half away from zero.
TEST(StillRules, SaturationEveryPixel) {
  struct Case {
    uint32_t scene, redOverBlue;
    int64_t diagonal, off;
  };
  const Case cases[] = {{0, 0, 65536, -12288}, {0, 1, 65536, -12288}, {1, 1, 57344, -8192}, {1, 0, 65536, -12288}};
  const Bytes in = Random(3 * 64, 41);
  for (const Case& k : cases) {
    auto c = Context(8, 8);
    c->sceneFlag = k.scene, c->redOverBlue = k.redOverBlue, c->saturationEnable = 1;
    Bytes p = in;
    ApplySaturation(c.get(), p.data());
    for (int i = 0; i < 64; ++i) {
      const int64_t D[3] = {RoundDiv(in[3 * i] * k.diagonal, 10), RoundDiv(in[3 * i + 1] * k.diagonal, 10),
                            RoundDiv(in[3 * i + 2] * k.diagonal, 10)};
      const int64_t O[3] = {RoundDiv(in[3 * i] * k.off, 10), RoundDiv(in[3 * i + 1] * k.off, 10),
                            RoundDiv(in[3 * i + 2] * k.off, 10)};
      for (int ch = 0; ch < 3; ++ch) {
        const int64_t sum = D[ch] + O[(ch + 1) % 3] + O[(ch + 2) % 3];
        ASSERT_EQ(p[3 * i + ch], Clamp255(sum >> 12)) << k.scene << k.redOverBlue << " pixel " << i << " " << ch;
      }
    }
  }
}

TEST(StillRules, AnalyseMosaicRoundedMeans) {
  struct Case {
    uint8_t reds[4], blues[4];
    uint32_t redOverBlue;
  };
  const Case cases[] = {
      {{124, 125, 124, 125}, {100, 100, 100, 100}, 1},  // red mean 124.5 rounds to 125 >= 125
      {{124, 124, 124, 126}, {100, 100, 100, 100}, 1},  // 124.5 again
      {{124, 124, 125, 124}, {100, 100, 100, 100}, 0},  // 124.25 rounds to 124
      {{125, 125, 125, 125}, {100, 101, 100, 101}, 0},  // blue 100.5 rounds to 101: 125 < 126
      {{126, 126, 126, 126}, {100, 101, 100, 101}, 1},
  };
  for (const Case& k : cases) {
    auto c = Context(4, 4);
    c->sensorWord = 0x7F << 16;
    Bytes m(16, 200);
    for (int i = 0; i < 4; ++i) {
      const int y = 2 * (i / 2), x = 2 * (i % 2);
      m[y * 4 + x + 1] = k.reds[i];
      m[(y + 1) * 4 + x] = k.blues[i];
    }
    AnalyseMosaic(c.get(), m.data());
    EXPECT_EQ(c->redOverBlue, k.redOverBlue) << int(k.reds[3]) << " " << int(k.blues[1]);
  }
}

// Pictures of a few colours, each given as a count of pixels of one B, G, R.
struct Group {
  int count;
  std::array<uint8_t, 3> in, out;
};
Bytes Fill(const std::vector<Group>& groups) {
  Bytes p;
  for (const Group& g : groups)
    for (int i = 0; i < g.count; ++i) p.insert(p.end(), g.in.begin(), g.in.end());
  return p;
}
void ExpectGroups(const Bytes& p, const std::vector<Group>& groups, const char* name) {
  size_t at = 0;
  for (const Group& g : groups) {
    for (int i = 0; i < g.count; ++i, at += 3)
      ASSERT_EQ((std::array<uint8_t, 3>{p[at], p[at + 1], p[at + 2]}), g.out) << name << " pixel " << at / 3;
  }
}

// The exposure stretch at its edges, on 640 x 4 pictures (2560 pixels: a point is reached at 40 pixels,
// moved outward from 65) unless said; green carries the levels, red sits at 128 (tone 180), blue at 0.
TEST(StillRules, ExposureStretchEdges) {
  struct Case {
    const char* name;
    uint32_t width;
    uint16_t gammaLevel;
    std::vector<Group> groups;
    uint32_t lumaMean;
  };
  const int N = 2560;
  // k pixels at tone 0, two at level 20 (tone 63), the rest at 255: green's outputs for 20 and 255, red's.
  auto bottom = [N](int k, uint8_t green20, uint8_t green255, uint8_t red) {
    return std::vector<Group>{{k, {0, 0, 128}, {0, 0, red}},
                              {2, {0, 20, 128}, {0, green20, red}},
                              {N - k - 2, {0, 255, 128}, {0, green255, red}}};
  };
  const Case cases[] = {
      // 39 at tone 0 stay below the point, which moves to tone 63: low 64, high 257.
      {"39 at the bottom", 640, 2048, bottom(39, 0, 252, 85), 195},
      {"40 at the bottom: low 1", 640, 2048, bottom(40, 19, 253, 127), 203},
      {"64 at the bottom", 640, 2048, bottom(64, 19, 253, 127), 201},
      {"65 at the bottom: moved outward, low 0", 640, 2048, bottom(65, 20, 253, 127), 202},
      // The points come from the tone-mapped levels; with the curve on, the map follows it.
      {"65 at the bottom, tone curve on", 640, 1000, bottom(65, 63, 253, 179), 202},
      // Green and red at tones 0 and 83 (level 31): high - low 84 is a gain above 3, none.
      {"gain above 3", 640, 2048, {{50, {0, 0, 0}, {0, 0, 0}}, {N - 50, {0, 31, 31}, {0, 31, 31}}}, 73},
      // high - low 85 is a gain of exactly 3: stretched, held to 2.
      {"gain of 3", 640, 2048, {{N / 2, {0, 0, 0}, {0, 0, 0}}, {N / 2, {0, 31, 31}, {0, 62, 62}}}, 75},
      // Below width 640 the high point moves halfway to 255: high 170, gain 1.5.
      {"width 639", 639, 2048, {{1278, {0, 0, 0}, {0, 0, 0}}, {1278, {0, 31, 31}, {0, 47, 47}}}, 56},
      // An even high point: 50 at tone 83 are not moved outward, high 84 becomes (84 + 255) >> 1 = 169.
      {"width 639, high 84",
       639,
       2048,
       {{639 * 4 - 52, {0, 0, 0}, {0, 0, 0}}, {2, {0, 120, 120}, {0, 181, 181}}, {50, {0, 31, 31}, {0, 47, 47}}},
       2},
  };
  for (const Case& k : cases) {
    auto c = Context(k.width, 4);
    SelectGammaCurve(c.get());
    c->gammaLevel = k.gammaLevel, c->autoLevels = 1;
    Bytes p = Fill(k.groups);
    ASSERT_EQ(p.size(), 3u * k.width * 4) << k.name;
    GammaExposureWhiteBalance(c.get(), p.data());
    ExpectGroups(p, k.groups, k.name);
    EXPECT_EQ(c->lumaMean, k.lumaMean) << k.name;
  }
}

// Colour-cast tests at their ratios and the white balance that follows, on 2 x 2 pictures of one colour
// (tone-mapped means: level 43 is 100, 51 is 110, 52 is 111, 64 is 125, 65 is 126, 74 is 135, 75 is 136).
TEST(StillRules, ColourCastRatiosAndBalance) {
  struct Case {
    uint32_t scene;
    std::array<uint8_t, 3> in, out;
    uint32_t saturationEnable, lumaMean;
  };
  const Case cases[] = {
      {0, {43, 43, 51}, {44, 44, 48}, 1, 103},  // red 110 = 22/20 of 100: no cast, balanced
      {0, {43, 43, 52}, {43, 43, 52}, 0, 103},  // red 111 above it
      {0, {43, 51, 51}, {47, 51, 51}, 1, 109},  // blue 100 at 20/22 of green and red 110
      {0, {43, 52, 52}, {43, 52, 52}, 0, 110},  // blue short of 111
      {1, {43, 64, 43}, {49, 59, 49}, 1, 115},  // green 125 = 5/4 of 100
      {1, {43, 65, 43}, {43, 65, 43}, 0, 116},
      {1, {74, 43, 43}, {57, 45, 45}, 1, 104},  // blue 135 = 13/12 of 125
      {1, {75, 43, 43}, {75, 43, 43}, 0, 104},
      {1, {75, 43, 51}, {59, 46, 49}, 1, 107},   // blue 136 above 13/12 of green's 125, not of red's 137
      {1, {43, 43, 100}, {50, 50, 74}, 1, 117},  // red dominance is not a cast with the scene flag
      {0, {0, 64, 128}, {0, 64, 128}, 0, 129},   // lumaMean 0.1 x 0 + 0.6 x 125 + 0.3 x 180
  };
  for (const Case& k : cases) {
    auto c = Context(2, 2);
    SelectGammaCurve(c.get());
    c->sceneFlag = k.scene, c->saturationEnable = 1;
    const std::vector<Group> groups = {{4, k.in, k.out}};
    Bytes p = Fill(groups);
    GammaExposureWhiteBalance(c.get(), p.data());
    const std::string name = std::to_string(k.scene) + ": " + std::to_string(k.in[0]) + "," + std::to_string(k.in[1]) +
                             "," + std::to_string(k.in[2]);
    ExpectGroups(p, groups, name.c_str());
    EXPECT_EQ(c->saturationEnable, k.saturationEnable) << name;
    EXPECT_EQ(c->lumaMean, k.lumaMean) << name;
  }
  // Four colours with the scene flag: gains of the means, every channel its own.
  auto c = Context(2, 2);
  SelectGammaCurve(c.get());
  c->sceneFlag = 1, c->saturationEnable = 1;
  const std::vector<Group> mixed = {{1, {43, 51, 59}, {49, 53, 52}},
                                    {1, {50, 60, 70}, {57, 63, 62}},
                                    {1, {30, 45, 90}, {34, 47, 80}},
                                    {1, {60, 55, 65}, {68, 57, 58}}};
  Bytes p = Fill(mixed);
  GammaExposureWhiteBalance(c.get(), p.data());
  ExpectGroups(p, mixed, "mixed");
  EXPECT_EQ(c->lumaMean, 117u);
}

// AutoLevels at its edges on 64 x 32 pictures (2048 pixels: a point at the first pixel, moved outward
// from 21); blue and red span 0..255.
TEST(StillRules, AutoLevelsEdges) {
  struct Case {
    const char* name;
    std::vector<Group> groups;
  };
  const int N = 2048;
  const Case cases[] = {
      {"20 at green's ends",
       {{20, {0, 10, 0}, {0, 0, 0}}, {N - 40, {0, 100, 128}, {0, 119, 127}}, {20, {255, 200, 255}, {254, 254, 254}}}},
      {"21 at green's ends: both points move",
       {{21, {0, 10, 0}, {0, 0, 0}}, {N - 42, {0, 100, 128}, {0, 120, 127}}, {21, {255, 200, 255}, {253, 252, 253}}}},
      {"green spans 127 levels: a gain above 2, none",
       {{1, {0, 50, 0}, {0, 50, 0}}, {N - 2, {0, 100, 128}, {0, 100, 128}}, {1, {255, 177, 255}, {255, 177, 255}}}},
      {"green spans 128 levels",
       {{1, {0, 50, 0}, {0, 0, 0}}, {N - 2, {0, 100, 128}, {0, 98, 127}}, {1, {255, 178, 255}, {254, 253, 254}}}},
      {"one level in green",
       {{1, {0, 90, 0}, {0, 90, 0}}, {N - 2, {0, 90, 128}, {0, 90, 128}}, {1, {255, 90, 255}, {255, 90, 255}}}},
  };
  for (const Case& k : cases) {
    auto c = Context(64, 32);
    c->autoLevels = 1;
    Bytes p = Fill(k.groups);
    ASSERT_EQ(p.size(), 3u * N) << k.name;
    AutoLevels(c.get(), p.data());
    ExpectGroups(p, k.groups, k.name);
  }
}

}  // namespace
