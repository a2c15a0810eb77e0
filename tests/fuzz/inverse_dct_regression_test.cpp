// Inverse DCT of blocks whose sums leave the 32-bit range (corrupt input): the plain form wraps as
// the vector form does, with no undefined behaviour.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "codec/core/cpu_features.h"
#include "codec/core/inverse_dct.h"

namespace norvex {
namespace {

struct Block {
  int32_t v[64] = {};
};

TEST(InverseDctRegression, OutOfRangeBlocksWrapAlikeInEveryForm) {
  Block blocks[4];
  blocks[0].v[0] = 2264784;  // a DC of 8881 times a quantiser of 255
  for (int i = 0; i < 64; ++i) {
    blocks[1].v[i] = INT32_MAX;
    blocks[2].v[i] = INT32_MIN;
    blocks[3].v[i] = (i ^ (i >> 3)) & 1 ? INT32_MAX : INT32_MIN;
  }
  for (int b = 0; b < 4; ++b) {
    const Block* in = &blocks[b];
    Block plain;
    InverseDct8x8C(in->v, plain.v);
    Block fast;
    InverseDctKernelsFor(CpuFeatures()).inverseDct8x8(in->v, fast.v);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(plain.v[i], fast.v[i]) << "block " << b << " sample " << i;
  }
}

}  // namespace
}  // namespace norvex
