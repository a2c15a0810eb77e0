// An independent model of the H.263 reconstruction arithmetic (the eight inverse transforms, the mask
// rule, the dequantiser, the prescale and the zig-zag walk), written for the tests in 64-bit integers.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace norvex::h263::model {

// The prescale by natural position (row = vertical frequency).
inline constexpr int32_t kPrescale[8][8] = {
    {1024, 1303, 1892, 738, 1024, 3711, 784, 871},    {1303, 1659, 2408, 940, 1303, 4724, 998, 1108},
    {1892, 2408, 3496, 1364, 1892, 6858, 1448, 1609}, {738, 940, 1364, 532, 738, 2676, 565, 628},
    {1024, 1303, 1892, 738, 1024, 3711, 784, 871},    {3711, 4724, 6858, 2676, 3711, 13452, 2841, 3156},
    {784, 998, 1448, 565, 784, 2841, 600, 667},       {871, 1108, 1609, 628, 871, 3156, 667, 741}};

// Natural index of each zig-zag position: the anti-diagonals in turn, odd ones walked downwards.
inline std::array<int, 64> Zigzag() {
  std::array<int, 64> z{};
  int p = 0;
  for (int d = 0; d < 15; ++d)
    for (int i = 0; i < 8; ++i) {
      const int r = (d % 2) ? i : d - i, c = d - r;
      if (r >= 0 && r < 8 && c >= 0 && c < 8) z[p++] = 8 * r + c;
    }
  return z;
}

// The dequantised level (before the prescale): odd quantisers Q(2L +- 1), even ones one closer to zero;
// level 0 counts as negative; clamped to -2048..2047.
inline int32_t Dequant(int32_t q, int32_t level) {
  const int32_t even = (q % 2 == 0) ? 1 : 0;
  const int32_t r = level > 0 ? q * (2 * level + 1) - even : q * (2 * level - 1) + even;
  return std::clamp(r, -2048, 2047);
}

inline int64_t Asr(int64_t v, int s) { return v >= 0 ? v / (int64_t{1} << s) : -((-v + (int64_t{1} << s) - 1) >> s); }
inline uint8_t Clamp(int64_t v) { return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255)); }

// The one-pass transform of the short-cut forms.
inline std::array<int64_t, 8> OnePass(const std::array<int64_t, 8>& x) {
  const int64_t A = x[1] - x[7], B = x[1] + x[7], C = x[3] + x[5], D = x[5] - x[3], E = D - B, S = D + B;
  const int64_t T = E - Asr(E, 5) - Asr(E, 2);
  const int64_t Rr = C - Asr(C, 4) + Asr(A, 3) + Asr(A, 2);
  const int64_t K = A - Asr(A, 4) - Asr(C, 3) - Asr(C, 2);
  const int64_t G = x[2] + x[6], U = G - Asr(G, 5) - Asr(G, 2), W = (x[2] - x[6]) - U;
  const int64_t V = x[0] + x[4], H = x[0] - x[4];
  return {V + U + (Rr - T), H + W + K,        H - W + (S - Rr), V - U + (T + K),
          V - U - (T + K),  H - W - (S - Rr), H + W - K,        V + U - (Rr - T)};
}

// The two-pass transform of the full forms.
inline std::array<int64_t, 8> TwoPass(const std::array<int64_t, 8>& x) {
  const int64_t A = x[1] - x[7], B = x[1] + x[7], C = x[3] + x[5], D = x[5] - x[3], E = D - B, S = D + B;
  const int64_t a = Asr(3 * A, 3), c = Asr(3 * C, 3);
  const int64_t P = Asr(A + 2 * a, 1), Q = Asr(C + 2 * c, 1);
  const int64_t T = Asr(11 * E, 4), K = P - c, Rr = a + Q;
  const int64_t G = x[2] + x[6], F = Asr(11 * G, 4), W = (x[2] - x[6]) - F;
  const int64_t V = x[0] + x[4], H = x[0] - x[4];
  return {V + F + (Rr - T), H + W + K,        H - W + (S - Rr), V - F + (K + T),
          V - F - (K + T),  H - W - (S - Rr), H + W - K,        V + F - (Rr - T)};
}

using Block = std::array<int32_t, 64>;
using Pixels = std::array<uint8_t, 64>;

// Residual of each pixel (after the final shift) of one transform; add forms add it, store forms store it.
enum class Form { kDc, kRowOnly, kColumnOnly, kFull };
inline std::array<int64_t, 64> Residual(const Block& coef, Form form, int32_t columnMask) {
  std::array<int64_t, 64> out{};
  if (form == Form::kDc) {
    out.fill(Asr(coef[0], 13));
  } else if (form == Form::kRowOnly || form == Form::kColumnOnly) {
    std::array<int64_t, 8> x{};
    for (int k = 0; k < 8; ++k) x[k] = form == Form::kRowOnly ? coef[k] : coef[8 * k];
    const auto y = OnePass(x);
    for (int r = 0; r < 8; ++r)
      for (int k = 0; k < 8; ++k) out[8 * r + k] = Asr(form == Form::kRowOnly ? y[k] : y[r], 13);
  } else {
    std::array<int64_t, 64> w{};
    for (int i = 0; i < 64; ++i) w[i] = coef[i];
    for (int c = 0; c < 8; ++c) {
      if (!((columnMask >> c) & 1)) continue;
      std::array<int64_t, 8> x{};
      for (int k = 0; k < 8; ++k) x[k] = w[8 * k + c];
      const auto y = TwoPass(x);
      for (int k = 0; k < 8; ++k) w[8 * k + c] = y[k];
    }
    for (int r = 0; r < 8; ++r) {
      std::array<int64_t, 8> x{};
      for (int k = 0; k < 8; ++k) x[k] = w[8 * r + k];
      const auto y = TwoPass(x);
      for (int k = 0; k < 8; ++k) out[8 * r + k] = Asr(y[k], 13);
    }
  }
  return out;
}

inline Pixels Store(const Block& coef, Form form, int32_t columnMask = 0) {
  const auto res = Residual(coef, form, columnMask);
  Pixels p{};
  for (int i = 0; i < 64; ++i) p[i] = Clamp(res[i]);
  return p;
}
inline Pixels Add(const Block& coef, const Pixels& base, Form form, int32_t columnMask = 0) {
  const auto res = Residual(coef, form, columnMask);
  Pixels p{};
  for (int i = 0; i < 64; ++i) p[i] = Clamp(base[i] + res[i]);
  return p;
}

// The mask rule: the bias on coefficient 0, then DC, row-only, column-only or the full form (the add
// path's full form always transforms column 0).
inline Form FormOf(int32_t mask) {
  const int32_t rows = (mask >> 8) & 0xFF, cols = mask & 0xFF;
  if (rows == 1 && cols == 1) return Form::kDc;
  if (rows == 1) return Form::kRowOnly;
  if (cols == 1) return Form::kColumnOnly;
  return Form::kFull;
}
inline Pixels Intra(Block coef, int32_t mask) {
  coef[0] += 4096;
  return Store(coef, FormOf(mask), mask & 0xFF);
}
inline Pixels Inter(Block coef, const Pixels& prediction, int32_t mask) {
  coef[0] += 4096;
  return Add(coef, prediction, FormOf(mask), (mask & 0xFF) | 1);
}

}  // namespace norvex::h263::model
