// The row kernels' vector forms against the plain references, byte for byte, on random rows of many
// widths and on every chroma pair: each form the processor has on its own, and the dispatching entries
// (widest form, then narrower ones, then the plain tail).
#include "codec/color/convert/yuv_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "codec/color/convert/x86/yuv_rows_simd.h"
#include "codec/core/cpu_features.h"
#include "tests/color/convert/yuv_model.h"
#include "tests/support/cpu_tiers.h"

namespace norvex {
namespace {

using test::Bytes;
using test::kCanary;

const size_t kWidths[] = {2, 4, 14, 30, 32, 34, 62, 64, 66, 96, 130, 510, 640, 1030, 1058};

// A kernel over one input buffer (planes back to back) and one output buffer, in three forms:
// plain, dispatching, and the vector forms, which convert a prefix and return its length.
struct Kernel {
  std::string name;
  size_t inPerPixel, outPerPixel;  // bytes per pixel of the input and of the output
  std::function<void(uint8_t*, const uint8_t*, size_t)> plain, dispatch;
  std::vector<std::pair<std::string, std::function<size_t(uint8_t*, const uint8_t*, size_t)>>> forms;
};

// Input layouts: 4:2:0 pair = two luma rows, Cb, Cr; 4:2:2 = luma, Cb, Cr; 4:4:4 = luma, Cb, Cr.
// Two-row outputs hold row 0 then row 1, each 3·w bytes.
std::vector<Kernel> Kernels(const YuvRowKernels& t = YuvRowDsp, bool withForms = true) {
  std::vector<Kernel> k;
  auto rows = [](auto f) {
    return [f](uint8_t* o, const uint8_t* in, size_t w) {
      return f(o, o + 3 * w, in, in + w, in + 2 * w, in + 2 * w + w / 2, w);
    };
  };
  auto row422 = [](auto f) {
    return
        [f](uint8_t* o, const uint8_t* in, size_t w) { return f(o, nullptr, in, nullptr, in + w, in + w + w / 2, w); };
  };
  auto row444 = [](auto f) {
    return [f](uint8_t* o, const uint8_t* in, size_t w) { return f(o, in, in + w, in + 2 * w, w); };
  };
  auto yuy2 = [](auto f) {
    return [f](uint8_t* o, const uint8_t* in, size_t w) { return f(o, in, in + w, in + w + w / 2, w); };
  };
  auto swap = [](auto f) {  // byte counts to pixels
    return [f](uint8_t* o, const uint8_t* in, size_t w) { return f(o, in, 2 * w) / 2; };
  };
  k.push_back({"rows 4:2:0", 3, 6, rows(YuvRowsToBGR24C), rows(t.yuvRowsToBGR24), {}});
  k.push_back({"row 4:2:2", 2, 3, row422(YuvRowsToBGR24C), row422(t.yuvRowsToBGR24), {}});
  k.push_back({"row 4:4:4", 3, 3, row444(Yuv444RowToBGR24C), row444(t.yuv444RowToBGR24), {}});
  k.push_back({"grey row", 1, 3, GreyRowToBGR24C, t.greyRowToBGR24, {}});
  k.push_back({"YUY2 row", 2, 3, Yuy2RowToBGR24C, t.yuy2RowToBGR24, {}});
  k.push_back({"UYVY row", 2, 3, UyvyRowToBGR24C, t.uyvyRowToBGR24, {}});
  k.push_back({"planar to YUY2", 2, 2, yuy2(PlanarRowToYuy2C), yuy2(t.planarRowToYuy2), {}});
  k.push_back({"4:4:4 to YUY2", 3, 2, row444(Yuv444RowToYuy2C), row444(t.yuv444RowToYuy2), {}});
  k.push_back({"UYVY to YUY2", 2, 2, UyvyRowToYuy2C, t.uyvyRowToYuy2, {}});
#if defined(__x86_64__)
  if (!withForms) return k;
  if (CpuFeatures() & kCpuAvx512) {
    k[0].forms.push_back({"avx512", rows(YuvRowsToBGR24Avx512)});
    k[1].forms.push_back({"avx512", row422(YuvRowsToBGR24Avx512)});
    k[2].forms.push_back({"avx512", row444(Yuv444RowToBGR24Avx512)});
    k[3].forms.push_back({"avx512", GreyRowToBGR24Avx512});
    k[4].forms.push_back(
        {"avx512", [](uint8_t* o, const uint8_t* in, size_t w) { return PackedRowToBGR24Avx512(o, in, w, false); }});
    k[5].forms.push_back(
        {"avx512", [](uint8_t* o, const uint8_t* in, size_t w) { return PackedRowToBGR24Avx512(o, in, w, true); }});
    k[6].forms.push_back({"avx512", yuy2(PlanarRowToYuy2Avx512)});
    k[8].forms.push_back({"avx512", swap(SwapBytePairsAvx512)});
  }
  if (CpuFeatures() & kCpuAvx2) {
    k[0].forms.push_back({"avx2", rows(YuvRowsToBGR24Avx2)});
    k[1].forms.push_back({"avx2", row422(YuvRowsToBGR24Avx2)});
    k[2].forms.push_back({"avx2", row444(Yuv444RowToBGR24Avx2)});
    k[3].forms.push_back({"avx2", GreyRowToBGR24Avx2});
    k[6].forms.push_back({"avx2", yuy2(PlanarRowToYuy2Avx2)});
    k[8].forms.push_back({"avx2", swap(SwapBytePairsAvx2)});
  }
  k[6].forms.push_back({"sse2", yuy2(PlanarRowToYuy2Sse2)});
  k[7].forms.push_back({"sse2", row444(Yuv444RowToYuy2Sse2)});
  k[8].forms.push_back({"sse2", swap(SwapBytePairsSse2)});
#endif
  return k;
}

// Output bytes of the first n pixels: per row for the two-row kernel.
bool SamePrefix(const Kernel& k, const Bytes& a, const Bytes& b, size_t w, size_t n) {
  const size_t rows = k.outPerPixel == 6 ? 2 : 1, perRow = k.outPerPixel / rows;
  for (size_t r = 0; r < rows; ++r)
    for (size_t i = 0; i < n * perRow; ++i)
      if (a[r * w * perRow + i] != b[r * w * perRow + i]) return false;
  return true;
}

void CheckKernel(const Kernel& k, const Bytes& in, size_t w) {
  Bytes plain(k.outPerPixel * w, kCanary), out(plain);
  k.plain(plain.data(), in.data(), w);
  k.dispatch(out.data(), in.data(), w);
  EXPECT_EQ(out, plain) << k.name << " dispatch, width " << w;
  for (const auto& [name, form] : k.forms) {
    Bytes part(k.outPerPixel * w, kCanary);
    const size_t n = form(part.data(), in.data(), w);
    EXPECT_TRUE(SamePrefix(k, part, plain, w, n)) << k.name << " " << name << ", width " << w;
    // Nothing past the converted prefix is written.
    const size_t rowBytes = k.outPerPixel == 6 ? 3 * w : k.outPerPixel * w;
    const size_t pixelBytes = k.outPerPixel == 6 ? 3 : k.outPerPixel;
    size_t stray = 0;
    for (size_t i = 0; i < part.size(); ++i) stray += i % rowBytes >= n * pixelBytes && part[i] != kCanary;
    EXPECT_EQ(stray, 0u) << k.name << " " << name << " wrote past its " << n << " pixels, width " << w;
    if (w >= 64) {
      EXPECT_GE(n, w - 63) << k.name << " " << name;
    }
  }
}

// Every (Cb, Cr) pair in one row, with luma at both ends of its range and between, as a 4:2:2 row,
// a YUY2 row and a UYVY row.
struct ChromaPairRows {
  static constexpr size_t kPairs = 256 * 256;
  size_t width = 2 * kPairs;
  Bytes planar, yuy2, uyvy;
  ChromaPairRows() : planar(2 * width), yuy2(2 * width), uyvy(2 * width) {
    Bytes y = test::Random(width, 3);
    for (size_t i = 0; i < kPairs; ++i) {
      const uint8_t cb = static_cast<uint8_t>(i), cr = static_cast<uint8_t>(i >> 8);
      if (i % 3 == 0) y[2 * i] = 0, y[2 * i + 1] = 255;
      const uint8_t y0 = y[2 * i], y1 = y[2 * i + 1];
      planar[2 * i] = y0, planar[2 * i + 1] = y1, planar[width + i] = cb, planar[width + kPairs + i] = cr;
      const uint8_t a[] = {y0, cb, y1, cr}, b[] = {cb, y0, cr, y1};
      for (int j = 0; j < 4; ++j) yuy2[4 * i + j] = a[j], uyvy[4 * i + j] = b[j];
    }
  }
};

TEST(YuvRows, VectorFormsMatchReferenceOnRandomRows) {
  uint32_t seed = 100;
  for (const Kernel& k : Kernels())
    for (size_t w : kWidths) CheckKernel(k, test::Random(k.inPerPixel * w, seed++), w);
}

TEST(YuvRows, Mean2x2FormsMatchReference) {
  uint32_t seed = 500;
  for (size_t w : kWidths) {
    const Bytes in = test::Random(2 * w, seed++);
    Bytes plain(w / 2, kCanary), out(w / 2, kCanary);
    Mean2x2RowC(plain.data(), in.data(), in.data() + w, w);
    Mean2x2Row(out.data(), in.data(), in.data() + w, w);
    EXPECT_EQ(out, plain) << "width " << w;
#if defined(__x86_64__)
    using Form = size_t (*)(uint8_t*, const uint8_t*, const uint8_t*, size_t);
    std::vector<Form> forms = {Mean2x2RowSse2};
    if (CpuFeatures() & kCpuAvx2) forms.push_back(Mean2x2RowAvx2);
    for (Form form : forms) {
      Bytes part(w / 2, kCanary);
      const size_t n = form(part.data(), in.data(), in.data() + w, w);
      EXPECT_TRUE(std::equal(part.begin(), part.begin() + n / 2, plain.begin())) << "width " << w;
      EXPECT_EQ(std::count(part.begin() + n / 2, part.end(), kCanary), static_cast<long>(w / 2 - n / 2));
    }
#endif
  }
}

// Every (Cb, Cr) pair in one row, with luma at both ends of its range and between: the vector chroma
// terms must equal the tables for every sample value.
TEST(YuvRows, VectorFormsMatchReferenceOnEveryChromaPair) {
  const ChromaPairRows r;
  const size_t w = r.width;
  const Bytes &planar = r.planar, &yuy2 = r.yuy2, &uyvy = r.uyvy;
  const std::vector<Kernel> kernels = Kernels();
  CheckKernel(kernels[1], planar, w);
  CheckKernel(kernels[4], yuy2, w);
  CheckKernel(kernels[5], uyvy, w);
}

// Every tier's table against the C forms, whole rows: random rows of many widths, every chroma pair.
class YuvRowTiers : public ::testing::TestWithParam<test::CpuTier> {};

TEST_P(YuvRowTiers, MatchC) {
  NORVEX_REQUIRE_TIER(GetParam());
  const YuvRowKernels t = YuvRowKernelsFor(GetParam().word);
  uint32_t seed = 100;
  for (const Kernel& k : Kernels(t, false))
    for (size_t w : kWidths) CheckKernel(k, test::Random(k.inPerPixel * w, seed++), w);
  for (size_t w : kWidths) {
    const Bytes in = test::Random(2 * w, seed++);
    Bytes plain(w / 2, kCanary), out(w / 2, kCanary);
    Mean2x2RowC(plain.data(), in.data(), in.data() + w, w);
    t.mean2x2Row(out.data(), in.data(), in.data() + w, w);
    EXPECT_EQ(out, plain) << "mean 2x2, width " << w;
  }
  const ChromaPairRows r;
  const size_t w = r.width;
  const Bytes &planar = r.planar, &yuy2 = r.yuy2, &uyvy = r.uyvy;
  const std::vector<Kernel> kernels = Kernels(t, false);
  CheckKernel(kernels[1], planar, w);
  CheckKernel(kernels[4], yuy2, w);
  CheckKernel(kernels[5], uyvy, w);
}
NORVEX_INSTANTIATE_TIERS(YuvRowTiers);

}  // namespace
}  // namespace norvex
