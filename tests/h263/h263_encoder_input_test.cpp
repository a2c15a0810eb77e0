// The frame the encoder codes: each input layout converted and prefiltered, against a model worked out
// here from the colour formulas (quarter-unit luma, chroma from 2 x 2 sums) and the filter's rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/h263/h263_pictures.h"

namespace norvex::h263::test {
namespace {

struct Frame {
  std::vector<uint8_t> y, cb, cr;
};

// Half away from zero, as the colour tables round.
int32_t RoundAway(double x) { return x < 0 ? -static_cast<int32_t>(-x + 0.5) : static_cast<int32_t>(x + 0.5); }

int32_t QuarterLuma(const uint8_t* bgr) {
  return RoundAway(1.196 * bgr[2]) + RoundAway(2.348 * bgr[1]) + RoundAway(0.456 * bgr[0]);
}

uint8_t Chroma(double factor, int32_t d) {
  return static_cast<uint8_t>(std::clamp(RoundAway(factor * d + 128.0), 0, 255));
}

// A grey frame of W x Hp whose picture rows start at pad.
Frame GreyFrame(int32_t W, int32_t Hp) {
  const size_t n = static_cast<size_t>(W) * Hp;
  return {std::vector<uint8_t>(n, 128), std::vector<uint8_t>(n / 4, 128), std::vector<uint8_t>(n / 4, 128)};
}

Frame ModelBgr(const std::vector<uint8_t>& bgr, int32_t W, int32_t h, int32_t Hp) {
  Frame f = GreyFrame(W, Hp);
  const int32_t pad = Hp - h;
  // Picture row i is stored as row h - 1 - i.
  auto px = [&](int32_t i, int32_t x) { return &bgr[(static_cast<size_t>(h - 1 - i) * W + x) * 3]; };
  for (int32_t i = 0; i < h; ++i)
    for (int32_t x = 0; x < W; ++x) f.y[static_cast<size_t>(pad + i) * W + x] = (QuarterLuma(px(i, x)) + 2) >> 2;
  for (int32_t i = 0; i < h; i += 2)
    for (int32_t x = 0; x < W; x += 2) {
      int32_t s = 0, b = 0, r = 0;
      for (const uint8_t* p : {px(i, x), px(i, x + 1), px(i + 1, x), px(i + 1, x + 1)}) {
        s += QuarterLuma(p);
        b += p[0];
        r += p[2];
      }
      const size_t at = static_cast<size_t>(pad + i) / 2 * (W / 2) + x / 2;
      f.cb[at] = Chroma(0.1410835, b - (s >> 2));
      f.cr[at] = Chroma(0.17831675, r - (s >> 2));
    }
  return f;
}

Frame ModelI420(const std::vector<uint8_t>& in, int32_t W, int32_t h, int32_t Hp) {
  Frame f = GreyFrame(W, Hp);
  const size_t pad = static_cast<size_t>(Hp - h), ySize = static_cast<size_t>(W) * h;
  std::copy(in.begin(), in.begin() + ySize, f.y.begin() + pad * W);
  std::copy(in.begin() + ySize, in.begin() + ySize * 5 / 4, f.cb.begin() + pad / 2 * (W / 2));
  std::copy(in.begin() + ySize * 5 / 4, in.begin() + ySize * 3 / 2, f.cr.begin() + pad / 2 * (W / 2));
  return f;
}

Frame ModelYuy2(const std::vector<uint8_t>& in, int32_t W, int32_t h, int32_t Hp) {
  Frame f = GreyFrame(W, Hp);
  const int32_t pad = Hp - h;
  auto at = [&](int32_t i, int32_t x) { return in[static_cast<size_t>(i) * W * 2 + x]; };
  for (int32_t i = 0; i < h; ++i)
    for (int32_t x = 0; x < W; ++x) f.y[static_cast<size_t>(pad + i) * W + x] = at(i, 2 * x);
  for (int32_t i = 0; i < h; i += 2)
    for (int32_t x = 0; x < W; x += 2) {
      const size_t c = static_cast<size_t>(pad + i) / 2 * (W / 2) + x / 2;
      f.cb[c] = static_cast<uint8_t>((at(i, 2 * x + 1) + at(i + 1, 2 * x + 1)) / 2);
      f.cr[c] = static_cast<uint8_t>((at(i, 2 * x + 3) + at(i + 1, 2 * x + 3)) / 2);
    }
  return f;
}

// Every row of the luma, pad rows too: (a + 6 b + c + 4) / 8 inside, both ends kept.
void ModelPrefilter(std::vector<uint8_t>& y, int32_t W) {
  for (size_t row = 0; row < y.size(); row += W) {
    const std::vector<uint8_t> p(y.begin() + row, y.begin() + row + W);
    for (int32_t x = 1; x + 1 < W; ++x) y[row + x] = static_cast<uint8_t>((p[x - 1] + 6 * p[x] + p[x + 1] + 4) / 8);
  }
}

// Bytes that reach the chroma clamps and the table ends: saturated runs, grey, and noise.
std::vector<uint8_t> Source(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) {
    const uint32_t h = Hash(static_cast<uint32_t>(i) * 2654435761u + seed);
    const uint32_t kind = (i / 96) % 4;  // whole pixels and pixel pairs of one kind
    v[i] = static_cast<uint8_t>(kind == 0 ? ((h & 1) ? 255 : 0) : kind == 1 ? 128 + (h & 3) : h >> 24);
  }
  return v;
}

TEST(H263EncoderInput, CodedFrameFollowsTheSourceInEveryLayout) {
  const struct {
    Layout layout;
    int32_t w, h;
  } cases[] = {
      {Layout::kBgr24, 128, 96}, {Layout::kBgr24, 160, 120}, {Layout::kI420, 128, 96},
      {Layout::kI420, 160, 120}, {Layout::kYuy2, 176, 144},  {Layout::kYuy2, 160, 114},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "layout " << static_cast<int>(c.layout) << " " << c.w << "x" << c.h);
    const size_t bytes = c.layout == Layout::kBgr24  ? static_cast<size_t>(c.w) * c.h * 3
                         : c.layout == Layout::kYuy2 ? static_cast<size_t>(c.w) * c.h * 2
                                                     : static_cast<size_t>(c.w) * c.h * 3 / 2;
    const std::vector<uint8_t> source = Source(bytes, c.w + c.h);
    Encoder enc(Header(c.w, c.h, CompressionOf(c.layout)));
    ASSERT_TRUE(enc.ok());
    const int32_t W = enc.state().width, Hp = enc.state().height;
    Frame want = c.layout == Layout::kBgr24  ? ModelBgr(source, W, c.h, Hp)
                 : c.layout == Layout::kI420 ? ModelI420(source, W, c.h, Hp)
                                             : ModelYuy2(source, W, c.h, Hp);
    ModelPrefilter(want.y, W);
    ASSERT_FALSE(enc.Compress(1, 12, source).empty());
    const FramePlanes& got = *enc.state().currentInput;
    const size_t n = static_cast<size_t>(W) * Hp;
    for (size_t i = 0; i < n; ++i) ASSERT_EQ(got.y[i], want.y[i]) << "Y row " << i / W << " column " << i % W;
    for (size_t i = 0; i < n / 4; ++i) {
      ASSERT_EQ(got.cb[i], want.cb[i]) << "Cb row " << i / (W / 2) << " column " << i % (W / 2);
      ASSERT_EQ(got.cr[i], want.cr[i]) << "Cr row " << i / (W / 2) << " column " << i % (W / 2);
    }
    // The planes sit where the frame record says: Cb at W x H, Cr at 5WH/4.
    EXPECT_EQ(got.cb, got.base + n);
    EXPECT_EQ(got.cr, got.base + n * 5 / 4);
  }
}

}  // namespace
}  // namespace norvex::h263::test
