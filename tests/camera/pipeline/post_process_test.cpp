#include "codec/camera/pipeline/post_process.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "codec/camera/pipeline/tone_curve.h"
#include "codec/core/color_tables.h"
#include "tests/camera/pipeline/camera_fixture.h"
#include "tests/support/cpu_tiers.h"

namespace norvex {
namespace {

using testing::Bytes;
using testing::RandomBytes;
using testing::StepDecoder;

struct Outcome {
  Bytes picture;
  uint32_t threshold, enhance;
};

Outcome Process(Bytes picture, int w, int h, uint32_t threshold, bool enhance, uint32_t tone = 0) {
  QJPGDecoder d = StepDecoder(w, h);
  d.autoLevelThreshold = threshold;
  d.colorEnhance = enhance;
  d.frameFlags = 2;
  d.toneLevel = tone;
  BuildToneLut(&d);
  PostProcessBGR24(&d, picture.data(), w, h);
  return {picture, d.autoLevelThreshold, d.colorEnhance};
}

// Pixels 0, 1, 2... of the picture cycle through the given B, G, R colours.
Bytes Pixels(int n, const std::vector<std::array<uint8_t, 3>>& cycle) {
  Bytes p;
  for (int i = 0; i < n; ++i) p.insert(p.end(), cycle[i % cycle.size()].begin(), cycle[i % cycle.size()].end());
  return p;
}

TEST(PostProcess, NothingAskedChangesNothing) {
  for (uint32_t t : {0u, 5u, 10u}) {
    const Bytes src = RandomBytes(3 * 37 * 11, t);
    const Outcome r = Process(src, 37, 11, t, false);
    EXPECT_EQ(r.picture, src);
    EXPECT_EQ(r.threshold, 0u);
  }
  const Bytes one = {1, 2, 3};  // a single pixel has no sample: left as it is
  EXPECT_EQ(Process(one, 1, 1, 50, true, 4096).picture, one);
}

// Saturation keeps grey grey, but the tables' rounding moves the levels 2, 7, 12, ... down by one.
TEST(PostProcess, GreyStaysGreyWithEnhancement) {
  std::vector<std::array<uint8_t, 3>> greys;
  for (int x = 0; x < 256; ++x) greys.push_back({uint8_t(x), uint8_t(x), uint8_t(x)});
  const Outcome r = Process(Pixels(256 * 4, greys), 64, 16, 0, true);
  EXPECT_EQ(r.enhance, 1u);
  for (int i = 0; i < 256 * 4; ++i) {
    const int x = i % 256, want = x % 5 == 2 ? x - 1 : x;
    ASSERT_TRUE(r.picture[3 * i] == want && r.picture[3 * i + 1] == want && r.picture[3 * i + 2] == want) << x;
  }
}

TEST(PostProcess, CastsSwitchSaturationOff) {
  const struct {
    std::array<uint8_t, 3> in, out;
    uint32_t enhance;
  } cases[] = {
      {{100, 150, 100}, {100, 150, 100}, 0},  // green cast
      {{150, 100, 100}, {150, 100, 100}, 0},  // blue cast
      {{100, 100, 150}, {85, 85, 180}, 1},    // red is saturated
      {{100, 120, 100}, {94, 132, 94}, 1},    // green within 5/4 of the others
  };
  for (const auto& c : cases) {
    const Outcome r = Process(Pixels(24, {c.in}), 6, 4, 0, true);
    EXPECT_EQ(r.enhance, c.enhance) << int(c.in[0]) << " " << int(c.in[1]);
    EXPECT_EQ(r.picture, Pixels(24, {c.out})) << int(c.in[0]) << " " << int(c.in[1]);
  }
}

// Half the pixels at a dark level L (all channels), half at 250: the black point is L.
TEST(PostProcess, CommonBlackPointAndGainLimits) {
  const struct {
    uint8_t dark, darkOut, brightOut;
  } cases[] = {
      {127, 0, 245},    // gain 4080
      {128, 0, 244},    // gain limited to 4096
      {170, 0, 160},    // gain 6144 is not above the limit
      {171, 171, 250},  // gain 6217: no levels
  };
  for (const auto& c : cases) {
    const Outcome r = Process(Pixels(40 * 30, {{c.dark, c.dark, c.dark}, {250, 250, 250}}), 40, 30, 30, false);
    EXPECT_EQ(r.threshold, 20u);
    EXPECT_EQ(r.picture[0], c.darkOut) << int(c.dark);
    EXPECT_EQ(r.picture[3], c.brightOut) << int(c.dark);
  }
  // 12 dark pixels (40) at the start of the 600-pixel window are a share of exactly t + 20 = 40/2048:
  // black point 39 and 200 becomes 190; 11 are 37/2048: black point 40 and 189.
  for (const auto& [count, brightOut] : {std::pair{11, 189}, std::pair{12, 190}}) {
    Bytes p(3 * 40 * 30, 200);
    for (int i = 100; i < 100 + count; ++i) p[3 * i] = p[3 * i + 1] = p[3 * i + 2] = 40;
    const Outcome r = Process(p, 40, 30, 30, false);
    EXPECT_EQ(r.picture[3 * 100], 0) << count;
    EXPECT_EQ(r.picture[3 * (100 + count)], brightOut) << count;
  }
  // 1% dark blue only: the darkest channel sets the black point 41 for all three (gain 2440).
  std::vector<std::array<uint8_t, 3>> cycle(100, {200, 200, 200});
  cycle[0] = {40, 200, 200};
  const Outcome r = Process(Pixels(40 * 30, cycle), 40, 30, 30, false);
  EXPECT_EQ(Bytes(r.picture.begin(), r.picture.begin() + 6), (Bytes{0, 189, 189, 189, 189, 189}));
}

// Statistics come from the n/2 pixels from pixel N/12 on: dark pixels outside that window move nothing.
TEST(PostProcess, SampleWindow) {
  const int w = 640, h = 480, n = w * h;
  Bytes src(3 * size_t(n), 200);
  for (int i = 0; i < n; ++i)
    if (i < 25600 || i >= 25600 + 153600) src[3 * i] = src[3 * i + 1] = src[3 * i + 2] = 100;
  EXPECT_EQ(Process(src, w, h, 20, false).picture, src);
  // 2,001 dark pixels at either end of the window (1.3%) set the black point 101: 200 becomes 164.
  for (int first : {25600, 25600 + 153600 - 2001}) {
    Bytes window(3 * size_t(n), 200);
    for (int i = first; i < first + 2001; ++i) window[3 * i] = window[3 * i + 1] = window[3 * i + 2] = 100;
    const Outcome r = Process(window, w, h, 20, false);
    EXPECT_EQ(r.picture[3 * first], 0) << first;
    EXPECT_EQ(r.picture[3 * (first + 2001)], 164) << first;
  }
}

// The fast and the bottom-up forms against the plain one: random pictures (odd sample counts too, the
// sample window starting and ending inside rows), every tone level segment, thresholds on and off,
// enhancement on and off; the decoder fields must agree as well (the level counts, which the fast forms
// take only to seek a black point, are left cleared without one).
TEST(PostProcess, FastMatchesPlain) {
  const int sizes[][2] = {{2, 1}, {1, 5}, {3, 3}, {13, 7}, {64, 48}};
  uint32_t seed = 0;
  for (const auto& size : sizes)
    for (uint32_t tone : {0u, 700u, 2500u, 4096u})
      for (uint32_t threshold : {0u, 40u})
        for (uint32_t enhance : {0u, 1u}) {
          const int w = size[0], h = size[1];
          ++seed;
          const Bytes src = RandomBytes(3 * size_t(w) * h, seed, 0, 160 + seed % 96);
          QJPGDecoder a = StepDecoder(w, h);
          a.toneLevel = tone;
          BuildToneLut(&a);
          a.autoLevelThreshold = threshold;
          a.colorEnhance = enhance;
          a.frameFlags = 2;
          std::memset(a.levelCounts, 0xA5, sizeof(a.levelCounts));
          QJPGDecoder b = a, c = a, none{};
          Bytes fast = src, plain = src, flipped = src;
          PostProcessBGR24(&a, fast.data(), w, h);
          PostProcessBGR24Plain(&b, plain.data(), w, h);
          // The bottom-up form on the flipped picture gives the flipped result.
          FlipImageRows(flipped.data(), w, h, 3);
          PostProcessBGR24BottomUp(&c, flipped.data(), w, h);
          FlipImageRows(flipped.data(), w, h, 3);
          for (const QJPGDecoder* d : {&a, &c}) {
            const Bytes& out = d == &a ? fast : flipped;
            ASSERT_EQ(out, plain) << w << "x" << h << " tone " << tone << " t " << threshold << " e " << enhance
                                  << (d == &a ? "" : " bottom-up");
            ASSERT_EQ(d->autoLevelThreshold, b.autoLevelThreshold);
            ASSERT_EQ(d->colorEnhance, b.colorEnhance);
            if (threshold != 0) {
              ASSERT_EQ(std::memcmp(d->levelCounts, b.levelCounts, sizeof(b.levelCounts)), 0);
            } else {
              ASSERT_EQ(std::memcmp(d->levelCounts, none.levelCounts, sizeof(none.levelCounts)), 0);
            }
            ASSERT_EQ(std::memcmp(d->levelSums, b.levelSums, sizeof(b.levelSums)), 0);
            ASSERT_EQ(std::memcmp(d->channelCurves, b.channelCurves, sizeof(b.channelCurves)), 0);
          }
        }
}

// Each tier's table against the plain form: every (B, G) and (G, R) pair of levels beside random
// levels, through the identity and tone curves, with and without black points and saturation, at sizes
// that leave tails of pixels after the vector steps.
class PostProcessTiers : public ::testing::TestWithParam<test::CpuTier> {};

TEST_P(PostProcessTiers, MatchPlain) {
  NORVEX_REQUIRE_TIER(GetParam());
  const PostProcessKernels k = PostProcessKernelsFor(GetParam().word);
  Bytes pairs = RandomBytes(3 * 2 * 65536, 7);
  for (int i = 0; i < 65536; ++i) {
    pairs[3 * i] = pairs[3 * (65536 + i) + 1] = uint8_t(i);
    pairs[3 * i + 1] = pairs[3 * (65536 + i) + 2] = uint8_t(i >> 8);
  }
  struct Case {
    int w, h;
    uint32_t tone, threshold;
  };
  const Case cases[] = {{512, 256, 0, 0},  {512, 256, 3000, 40}, {64, 1, 0, 0},    {65, 3, 2500, 0},
                        {127, 5, 700, 40}, {63, 2, 0, 40},       {200, 9, 4096, 0}};
  uint32_t seed = 100;
  for (const Case& c : cases)
    for (uint32_t enhance : {0u, 1u}) {
      const size_t bytes = 3 * size_t(c.w) * c.h;
      const Bytes src = bytes == pairs.size() ? pairs : RandomBytes(bytes, ++seed);
      QJPGDecoder a = StepDecoder(c.w, c.h);
      a.toneLevel = c.tone;
      BuildToneLut(&a);
      a.autoLevelThreshold = c.threshold;
      a.colorEnhance = enhance;
      a.frameFlags = 2;
      QJPGDecoder b = a;
      Bytes fast = src, plain = src;
      PostProcessBGR24With(k, &a, fast.data(), c.w, c.h);
      PostProcessBGR24Plain(&b, plain.data(), c.w, c.h);
      ASSERT_EQ(a.colorEnhance, enhance) << "the picture was to keep its saturation";
      ASSERT_EQ(fast, plain) << c.w << "x" << c.h << " tone " << c.tone << " t " << c.threshold << " e " << enhance;
      ASSERT_EQ(std::memcmp(a.levelSums, b.levelSums, sizeof(b.levelSums)), 0) << c.w << "x" << c.h;
    }
}
NORVEX_INSTANTIATE_TIERS(PostProcessTiers);

}  // namespace
}  // namespace norvex
