// The dispatching row kernels (vector paths where the processor has them) against the plain
// references, byte for byte, on random rows of many widths and on every chroma pair.
#include "codec/color/yuv_rows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/color/yuv_model.h"

namespace norvex {
namespace {

using test::Bytes;
using test::kCanary;

const size_t kWidths[] = {2, 4, 14, 30, 32, 34, 62, 64, 66, 96, 130, 510, 640, 1030, 1058};

// Runs both forms on copies of one random input; outputs are exactly as large as the kernel writes.
template <typename Run>
void ExpectSame(size_t inBytes, size_t outBytes, Run run) {
  static uint32_t seed = 100;
  const Bytes in = test::Random(inBytes, seed++);
  Bytes fast(outBytes, kCanary), plain(outBytes, kCanary);
  run(fast.data(), plain.data(), in.data());
  EXPECT_EQ(fast, plain);
}

TEST(YuvRows, FastFormsMatchReferenceOnRandomRows) {
  for (size_t w : kWidths) {
    SCOPED_TRACE(testing::Message() << "width " << w);
    // Input: two luma rows, then Cb and Cr rows.
    ExpectSame(2 * w + w, 6 * w, [w](uint8_t* f, uint8_t* p, const uint8_t* in) {
      YuvRowsToBgr24(f, f + 3 * w, in, in + w, in + 2 * w, in + 2 * w + w / 2, w);
      reference::YuvRowsToBgr24(p, p + 3 * w, in, in + w, in + 2 * w, in + 2 * w + w / 2, w);
    });
    ExpectSame(2 * w, 3 * w, [w](uint8_t* f, uint8_t* p, const uint8_t* in) {
      YuvRowsToBgr24(f, nullptr, in, nullptr, in + w, in + w + w / 2, w);
      reference::YuvRowsToBgr24(p, nullptr, in, nullptr, in + w, in + w + w / 2, w);
    });
    ExpectSame(3 * w, 3 * w, [w](uint8_t* f, uint8_t* p, const uint8_t* in) {
      Yuv444RowToBgr24(f, in, in + w, in + 2 * w, w);
      reference::Yuv444RowToBgr24(p, in, in + w, in + 2 * w, w);
    });
    ExpectSame(w, 3 * w, [w](uint8_t* f, uint8_t* p, const uint8_t* in) {
      GreyRowToBgr24(f, in, w);
      reference::GreyRowToBgr24(p, in, w);
    });
    ExpectSame(2 * w, 3 * w, [w](uint8_t* f, uint8_t* p, const uint8_t* in) {
      Yuy2RowToBgr24(f, in, w);
      reference::Yuy2RowToBgr24(p, in, w);
    });
    ExpectSame(2 * w, 3 * w, [w](uint8_t* f, uint8_t* p, const uint8_t* in) {
      UyvyRowToBgr24(f, in, w);
      reference::UyvyRowToBgr24(p, in, w);
    });
    ExpectSame(2 * w, 2 * w, [w](uint8_t* f, uint8_t* p, const uint8_t* in) {
      PlanarRowToYuy2(f, in, in + w, in + w + w / 2, w);
      reference::PlanarRowToYuy2(p, in, in + w, in + w + w / 2, w);
    });
  }
}

// One row holding every (Cb, Cr) pair, with luma at both ends of its range and between: the vector
// chroma terms must equal the tables for every sample value.
TEST(YuvRows, FastFormsMatchReferenceOnEveryChromaPair) {
  const size_t pairs = 256 * 256, w = 2 * pairs;
  Bytes y = test::Random(w, 3), cb(pairs), cr(pairs), yuy2(2 * w);
  for (size_t i = 0; i < pairs; ++i) {
    cb[i] = static_cast<uint8_t>(i);
    cr[i] = static_cast<uint8_t>(i >> 8);
    if (i % 3 == 0) y[2 * i] = 0, y[2 * i + 1] = 255;
    yuy2[4 * i] = y[2 * i], yuy2[4 * i + 1] = cb[i], yuy2[4 * i + 2] = y[2 * i + 1], yuy2[4 * i + 3] = cr[i];
  }
  Bytes fast(3 * w), plain(3 * w);
  YuvRowsToBgr24(fast.data(), nullptr, y.data(), nullptr, cb.data(), cr.data(), w);
  reference::YuvRowsToBgr24(plain.data(), nullptr, y.data(), nullptr, cb.data(), cr.data(), w);
  EXPECT_EQ(fast, plain);
  Yuy2RowToBgr24(fast.data(), yuy2.data(), w);
  EXPECT_EQ(fast, plain);
}

}  // namespace
}  // namespace norvex
