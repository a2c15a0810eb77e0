// The shared reconstruction arithmetic pinned against an independent model: each inverse transform on
// one dense block, the mask rule of both dispatches, and every entry of the quantiser tables.
#include <gtest/gtest.h>

#include <cmath>

#include "codec/h263/h263_reconstruct.h"
#include "codec/h263/h263_tables.h"
#include "tests/h263/h263_idct_model.h"

namespace norvex::h263::test {
namespace {

using model::Block;
using model::Form;
using model::Pixels;

// Levels -2..2 at every position, dequantised at quantiser 5 and prescaled (some scaled down), with the
// given DC and the dispatch's bias: a block no short cut can hide.
Block DenseBlock(int32_t dc) {
  Block b{};
  for (int n = 0; n < 64; ++n) {
    const int32_t level = ((n * 37 + 11) % 5) - 2;
    b[n] = model::Dequant(5, level) * model::kPrescale[n / 8][n % 8] / (1 + n % 3);
  }
  b[0] = dc * 8192 + 4096;
  return b;
}

// A destination with both ends of the range, for the add forms' clamps.
Pixels Destination() {
  Pixels p{};
  for (int i = 0; i < 64; ++i) p[i] = static_cast<uint8_t>(i % 9 == 0 ? 0 : (i % 9 == 1 ? 255 : 17 + i * 3));
  return p;
}

// Runs a library transform on a fresh copy of the block into a plane of stride 11 (so a stride slip
// shows), returning the 8x8 pixels.
template <typename F>
Pixels RunTransform(F transform, const Block& coef, const Pixels& start) {
  Block work = coef;
  uint8_t plane[8 * 11];
  std::fill(plane, plane + sizeof plane, 0xCD);
  for (int r = 0; r < 8; ++r) std::copy(start.begin() + 8 * r, start.begin() + 8 * r + 8, plane + 11 * r);
  transform(work.data(), plane, 11);
  Pixels out{};
  for (int r = 0; r < 8; ++r) {
    std::copy(plane + 11 * r, plane + 11 * r + 8, out.begin() + 8 * r);
    for (int k = 8; k < 11; ++k) EXPECT_EQ(plane[11 * r + k], 0xCD) << "row " << r << " wrote past the block";
  }
  return out;
}

TEST(H263ReconstructExact, EachTransformOnADenseBlock) {
  const Block intra = DenseBlock(120), inter = DenseBlock(-4);
  const Pixels dst = Destination(), none{};
  struct Case {
    const char* name;
    void (*run)(int32_t*, uint8_t*, int32_t);
    bool add;
    Form form;
  };
  const Case cases[] = {
      {"FillBlockDc", FillBlockDc, false, Form::kDc},
      {"AddBlockDc", AddBlockDc, true, Form::kDc},
      {"IdctRowOnlyStore", IdctRowOnlyStore, false, Form::kRowOnly},
      {"IdctRowOnlyAdd", IdctRowOnlyAdd, true, Form::kRowOnly},
      {"IdctColumnOnlyStore", IdctColumnOnlyStore, false, Form::kColumnOnly},
      {"IdctColumnOnlyAdd", IdctColumnOnlyAdd, true, Form::kColumnOnly},
      {"IdctStoreFull", [](int32_t* c, uint8_t* d, int32_t s) { IdctStoreFull(c, d, s, 0xFF); }, false, Form::kFull},
      {"IdctAddFull", [](int32_t* c, uint8_t* d, int32_t s) { IdctAddFull(c, d, s, 0xFF); }, true, Form::kFull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Block& coef = c.add ? inter : intra;
    const Pixels want = c.add ? model::Add(coef, dst, c.form, 0xFF) : model::Store(coef, c.form, 0xFF);
    const Pixels got = RunTransform(c.run, coef, c.add ? dst : none);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(got[i], want[i]) << "pixel " << i;
  }
  // The full forms skip the columns whose mask bit is clear, even when they hold coefficients.
  const Pixels want = model::Store(intra, Form::kFull, 0x5A);
  const Pixels got = RunTransform([](int32_t* c, uint8_t* d, int32_t s) { IdctStoreFull(c, d, s, 0x5A); }, intra, none);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(got[i], want[i]) << "pixel " << i;
}

// The dispatches on blocks that hold coefficients only where the mask says.
TEST(H263ReconstructExact, MaskRuleOfBothDispatches) {
  const Block dense = DenseBlock(0);
  const Pixels prediction = Destination();
  for (const int32_t mask : {0x0101, 0x01FF, 0x0103, 0xFF01, 0x0301, 0x0202, 0x0402, 0xFFFF, 0x8080, 0x0303}) {
    SCOPED_TRACE(testing::Message() << std::hex << "mask 0x" << mask);
    Block coef{};
    for (int n = 0; n < 64; ++n)
      if (((mask >> (8 + n / 8)) & 1) && ((mask >> (n % 8)) & 1)) coef[n] = dense[n];
    // Intra blocks always hold a DC; the bias is the dispatch's.
    Block intraCoef = coef, interCoef = coef;
    intraCoef[0] = 120 * 8192;
    interCoef[0] = (mask & 0x0101) == 0x0101 ? -3 * 8192 : 0;
    const int32_t intraMask = mask | 0x0101;
    const Pixels intra = model::Intra(intraCoef, intraMask), inter = model::Inter(interCoef, prediction, mask);
    // Each dispatch on a fresh copy of the block, over the given destination content.
    auto check = [](const char* what, Block coef, Pixels got, const Pixels& want, auto call) {
      call(coef.data(), got.data());
      EXPECT_EQ(got, want) << what;
    };
    const uint8_t* pred = prediction.data();
    check("intra", intraCoef, {}, intra, [&](int32_t* c, uint8_t* d) { ReconstructIntraBlock(c, d, 8, intraMask); });
    check("intra block", intraCoef, {}, intra,
          [&](int32_t* c, uint8_t* d) { ReconstructBlock(1, c, pred, d, 8, intraMask, 0); });
    check("inter residual", interCoef, prediction, inter,
          [&](int32_t* c, uint8_t* d) { ReconstructInterResidual(c, d, 8, mask); });
    check("inter block", interCoef, {}, inter,
          [&](int32_t* c, uint8_t* d) { ReconstructBlock(0, c, pred, d, 8, mask, 1); });
    // Not coded: the prediction, whatever the coefficients and the mask say.
    check("inter block, not coded", dense, {}, prediction,
          [&](int32_t* c, uint8_t* d) { ReconstructBlock(0, c, pred, d, 8, 0xFFFF, 0); });
  }
}

TEST(H263ReconstructExact, QuantiserTablesFromTheirFormulas) {
  // 65536 / q rounded to nearest, but 2184 for q = 30.
  for (int q = 0; q < 32; ++q) {
    const int32_t want = q == 0 ? 0 : (q == 30 ? 2184 : static_cast<int32_t>(std::lround(65536.0 / q)));
    EXPECT_EQ(QuantReciprocal[q], want) << "q " << q;
  }
  // The prescale by zig-zag position is the table by natural position, which is symmetric and close to
  // 1024 s(r) s(c); each position's mask holds its row and column bits.
  const double s[8] = {1, 1.2725, 1.8477, 0.7207, 1, 3.624, 0.7656, 0.8506};
  const auto zigzag = model::Zigzag();
  for (int p = 0; p < 64; ++p) {
    const int n = zigzag[p], r = n / 8, c = n % 8;
    EXPECT_EQ(ZigzagOrder[p], n) << "position " << p;
    EXPECT_EQ(DequantPrescale[p], model::kPrescale[r][c]) << "position " << p;
    EXPECT_EQ(model::kPrescale[r][c], model::kPrescale[c][r]);
    EXPECT_NEAR(model::kPrescale[r][c], 1024 * s[r] * s[c], 3.5) << r << " " << c;
    EXPECT_EQ(CoefficientMask[p], (1 << (8 + r)) | (1 << c)) << "position " << p;
  }
}

}  // namespace
}  // namespace norvex::h263::test
