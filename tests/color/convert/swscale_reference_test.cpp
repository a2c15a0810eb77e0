// The bitmap converters and copies against ffmpeg's swscale on a 64x32 pattern (data/yuv/, made by
// tools/make_yuv_refs.sh with nearest-neighbour chroma, exact rounding, full range). Our quarter-unit
// sums are floored where swscale rounds: each byte is 0 or 1 below swscale's, never above.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codec/color/convert/planar_convert.h"
#include "codec/norvex.h"

namespace norvex {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr int kW = 64, kH = 32;

Bytes ReadFile(const std::string& name) {
  std::ifstream in(std::string(NORVEX_SOURCE_DIR) + "/data/yuv/" + name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Our bottom-up bitmap (rows of 3·W bytes, W being a multiple of 4) against swscale's top-down one.
void ExpectAtMostOneBelow(const Bytes& ours, const Bytes& theirs, const std::string& what) {
  ASSERT_EQ(ours.size(), theirs.size()) << what;
  const size_t row = 3 * kW;
  int lowest = 0, highest = 0;  // swscale's byte minus ours
  for (size_t r = 0; r < kH; ++r)
    for (size_t i = 0; i < row; ++i) {
      const int d = theirs[r * row + i] - ours[(kH - 1 - r) * row + i];
      lowest = std::min(lowest, d);
      highest = std::max(highest, d);
    }
  EXPECT_EQ(lowest, 0) << what << " is above swscale somewhere";
  EXPECT_LE(highest, 1) << what;
}

TEST(SwscaleReference, ConvertersAndCopiesAreAtMostOneBelow) {
  struct Case {
    const char* layout;
    const char* what;
    void (*convert)(uint8_t*, const uint8_t*, int32_t, int32_t);
    void (*copy)(uint8_t*, const uint8_t*, uint32_t, uint32_t);
  } const cases[] = {
      {"yuvj420p", "Yuv420ToBGR24", Yuv420ToBGR24, nullptr},
      {"yuvj420p", "DDCopy_I420toRGB", nullptr, DDCopy_I420toRGB},
      {"yuvj422p", "Yuv422ToBGR24", Yuv422ToBGR24, nullptr},
      {"yuvj444p", "Yuv444ToBGR24", Yuv444ToBGR24, nullptr},
      {"gray", "GreyToBGR24", GreyToBGR24, nullptr},
      {"yuyv422", "DDCopy_YUY2toRGB", nullptr, DDCopy_YUY2toRGB},
      {"uyvy422", "DDCopy_UYVYtoRGB", nullptr, DDCopy_UYVYtoRGB},
  };
  for (const Case& c : cases) {
    const Bytes in = ReadFile(std::string("pattern-64x32.") + c.layout);
    const Bytes theirs = ReadFile(std::string("pattern-64x32.") + c.layout + ".bgr24");
    ASSERT_FALSE(in.empty() || theirs.empty()) << c.layout << ": reference files missing under data/yuv/";
    Bytes ours(3 * kW * kH);
    if (c.convert != nullptr) c.convert(ours.data(), in.data(), kW, kH);
    if (c.copy != nullptr) c.copy(ours.data(), in.data(), kW, kH);
    ExpectAtMostOneBelow(ours, theirs, c.what);
  }
  // YV12: the same picture with the chroma planes exchanged.
  const Bytes i420 = ReadFile("pattern-64x32.yuvj420p");
  const size_t luma = kW * kH, quarter = luma / 4;
  ASSERT_EQ(i420.size(), luma + 2 * quarter);
  Bytes yv12(i420.begin(), i420.begin() + luma);
  yv12.insert(yv12.end(), i420.begin() + luma + quarter, i420.end());
  yv12.insert(yv12.end(), i420.begin() + luma, i420.begin() + luma + quarter);
  Bytes ours(3 * luma);
  DDCopy_YV12toRGB(ours.data(), yv12.data(), kW, kH);
  ExpectAtMostOneBelow(ours, ReadFile("pattern-64x32.yuvj420p.bgr24"), "DDCopy_YV12toRGB");
}

}  // namespace
}  // namespace norvex
