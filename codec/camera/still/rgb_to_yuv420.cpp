/*
 * Converts a BGR picture to planar YUV 4:2:0: full-size Y, then U and V at half width and half
 * height. Each chroma sample is the rounded mean of its 2x2 block.
 */
#include <cmath>
#include <cstddef>

#include "codec/camera/still/still_steps.h"

namespace norvex::still {

namespace {

// 4096 times the coefficients of R, G, B for Y, U and V.
constexpr double kMatrix[3][3] = {{1224.704, 2404.352, 466.944}, {-614.4, -1228.8, 1843.2}, {1792, -1536, -256}};
// Y adds 2048 so the >> 12 rounds; U and V add 128 levels and truncate.
constexpr int32_t kOffset[3] = {2048, 128 * 4096, 128 * 4096};

}  // namespace

void RgbToYuv420(PipelineContext* c, uint8_t* dst, const uint8_t* src) {
  // T[output][R, G, B][level] = round(level x coefficient), halves away from zero.
  int32_t T[3][3][256];
  for (int o = 0; o < 3; ++o)
    for (int k = 0; k < 3; ++k)
      for (int i = 0; i < 256; ++i) T[o][k][i] = static_cast<int32_t>(std::round(i * kMatrix[o][k]));
  const uint8_t* clamp = SampleClamp(c);
  const size_t W = c->width, H = c->height, cw = W / 2;
  uint8_t* U = dst + W * H;
  // For 640x480, U starts at 307200 and V at 384000.
  uint8_t* V = dst + (5 * W * H >> 2);
  auto value = [&](int o, const uint8_t* p) {
    return clamp[(T[o][0][p[2]] + T[o][1][p[1]] + T[o][2][p[0]] + kOffset[o]) >> 12];
  };
  for (size_t by = 0; by < H / 2; ++by) {
    for (size_t bx = 0; bx < cw; ++bx) {
      int sumU = 0, sumV = 0;
      for (size_t dy = 0; dy < 2; ++dy) {
        for (size_t dx = 0; dx < 2; ++dx) {
          const size_t y = 2 * by + dy, x = 2 * bx + dx;
          const uint8_t* p = src + 3 * (y * W + x);
          dst[y * W + x] = value(0, p);
          sumU += value(1, p);
          sumV += value(2, p);
        }
      }
      // For example, U values 10, 11, 11, 12 give (44 + 2) >> 2 = 11.
      U[by * cw + bx] = static_cast<uint8_t>((sumU + 2) >> 2);
      V[by * cw + bx] = static_cast<uint8_t>((sumV + 2) >> 2);
    }
  }
}

}  // namespace norvex::still
