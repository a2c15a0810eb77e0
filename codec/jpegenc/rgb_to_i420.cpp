#include "codec/jpegenc/rgb_to_i420.h"

#include "codec/jpegenc/encoder_kernels.h"
#include "codec/jpegenc/encoder_tables.h"
#include "codec/jpegenc/jpeg_encoder.h"

namespace norvex::jpegenc {

namespace {

// The vector form computes the tables' entries from kSplitProducts; they must give every entry.
constexpr bool SplitProductsGiveTheTables() {
  for (int m = 0; m < 9; ++m)
    for (int i = 0; i < 256; ++i) {
      const int32_t e = kEncoderColor.t[m][i];
      if ((e < 0 ? -e : e) != kSplitProducts[m].whole * i + ((i * kSplitProducts[m].fraction + 16384) >> 15))
        return false;
    }
  return true;
}
static_assert(SplitProductsGiveTheTables());

// One row pair of the plain converter: Pixel(p, &r, &g, &b) reads one pixel of Bytes bytes, Shift
// brings the table sums back to 8 bits. Each row's pair sum is floored by itself before the cell's.
template <int Bytes, int Shift, typename Pixel>
void ConvertRowPair(const RowPair& p, Pixel pixel) {
  const auto& t = kEncoderColor.t;
  const uint8_t* rows[2] = {p.top, p.bottom};
  uint8_t* yRows[2] = {p.yTop, p.yBottom};
  for (size_t j = 0; j < p.cells; ++j) {
    int32_t cb[2], cr[2];
    for (int r = 0; r < 2; ++r) {
      int32_t cbSum = 0, crSum = 0;
      for (int i = 0; i < 2; ++i) {
        int R, G, B;
        pixel(rows[r] + (2 * j + i) * Bytes, &R, &G, &B);
        yRows[r][2 * j + i] = EncoderClamp[(t[kYR][R] + t[kYG][G] + t[kYB][B]) >> Shift];
        cbSum += t[kCbR][R] + t[kCbG][G] + t[kCbB][B];
        crSum += t[kCrR][R] + t[kCrG][G] + t[kCrB][B];
      }
      cb[r] = cbSum >> Shift;
      cr[r] = crSum >> Shift;
    }
    p.cb[j] = EncoderClamp[((cb[1] + cb[0]) >> 2) + 128];
    p.cr[j] = EncoderClamp[((cr[1] + cr[0]) >> 2) + 128];
  }
}

template <int Bytes, typename PairFn>
void ToI420(const uint8_t* in, uint8_t* out, size_t a, size_t b, PairFn pair) {
  uint8_t* u = out + a * b;
  uint8_t* v = u + a * b / 4;
  for (size_t y = 0; y < b; y += 2, u += a / 2, v += a / 2) {
    const uint8_t* top = in + y * a * Bytes;
    pair(RowPair{top, top + a * Bytes, out + y * a, out + (y + 1) * a, u, v, a / 2});
  }
}

}  // namespace

void BGR24RowPairC(const RowPair& rows) {
  ConvertRowPair<3, 12>(rows, [](const uint8_t* p, int* r, int* g, int* b) {
    *b = p[0];
    *g = p[1];
    *r = p[2];
  });
}

void Rgb555RowPairC(const RowPair& rows) {
  ConvertRowPair<2, 9>(rows, [](const uint8_t* p, int* r, int* g, int* b) {
    const int w = p[0] | p[1] << 8;
    *r = (w >> 10) & 31;
    *g = (w >> 5) & 31;
    *b = w & 31;
  });
}

void Rgb24ToI420(const JPEGEncoderState& s, const uint8_t* in, uint8_t* out) {
  ToI420<3>(in, out, s.width, s.height, JpegEncoderDsp.bgr24RowPair);
}

void Rgb555ToI420(const JPEGEncoderState& s, const uint8_t* in, uint8_t* out) {
  ToI420<2>(in, out, s.width, s.height, Rgb555RowPairC);
}

}  // namespace norvex::jpegenc
