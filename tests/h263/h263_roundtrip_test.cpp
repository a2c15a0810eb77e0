// The decoder's pictures equal the encoder's reconstruction bit for bit.
#include <gtest/gtest.h>

#include <string>

#include "tests/h263/h263_pictures.h"

namespace norvex::h263::test {
namespace {

struct Size {
  int32_t w, h;
};
constexpr Size kSizes[] = {{128, 96}, {176, 144}, {352, 288}, {320, 240}, {640, 480}, {160, 120}};
constexpr Layout kLayouts[] = {Layout::kBgr24, Layout::kI420, Layout::kYuy2};
constexpr int32_t kQuantisers[] = {1, 2, 8, 31};

// Codes the intra flags in order and checks every picture against the encoder's reconstruction.
void CheckSequence(Size size, Layout layout, int32_t q, const std::vector<int32_t>& intraFlags) {
  Encoder enc(Header(size.w, size.h, CompressionOf(layout)));
  ASSERT_TRUE(enc.ok());
  Decoder dec;
  std::vector<uint8_t> rgb(640 * 480 * 3);
  for (size_t i = 0; i < intraFlags.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "picture " << i);
    const auto bits =
        enc.Compress(intraFlags[i], q, InLayout(MakePlanes(size.w, size.h, static_cast<int32_t>(i)), layout));
    ASSERT_FALSE(bits.empty());
    ASSERT_EQ(H263DecDecodeToRgb(dec.state, bits.data(), bits.size(), rgb.data(), rgb.size()), kH263DecOk);
    int32_t w = 0, h = 0;
    const uint8_t* decoded = H263DecReferenceFrame(dec.state, &w, &h);
    ASSERT_NE(decoded, nullptr);
    ASSERT_EQ(w, enc.state().width);
    ASSERT_EQ(h, enc.state().height);
    ASSERT_EQ(0, std::memcmp(decoded, H263EncoderReconstruction(enc.state()), enc.FrameBytes()));
  }
}

// One test per picture size, so they run side by side.
class H263RoundTrip : public testing::TestWithParam<Size> {};

TEST_P(H263RoundTrip, DecoderMatchesReconstructionForEverySizeLayoutAndQuantiser) {
  const Size size = GetParam();
  for (const Layout layout : kLayouts)
    for (const int32_t q : kQuantisers) {
      SCOPED_TRACE(testing::Message() << size.w << "x" << size.h << " layout " << static_cast<int>(layout) << " q "
                                      << q);
      CheckSequence(size, layout, q, {1, 0, 0, 0, 1, 0});
      CheckSequence(size, layout, q, {0, 0});  // a first picture coded as P
    }
}

INSTANTIATE_TEST_SUITE_P(EverySize, H263RoundTrip, testing::ValuesIn(kSizes),
                         [](const testing::TestParamInfo<Size>& info) {
                           return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
                         });

}  // namespace
}  // namespace norvex::h263::test
