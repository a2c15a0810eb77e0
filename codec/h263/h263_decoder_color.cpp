#include "codec/h263/h263_decoder_color.h"

namespace norvex::h263 {

namespace {
H263DecColorTables gColors;

int32_t RoundHalfAway(double x) {
  if (x > 0) return static_cast<int32_t>(x + 0.5);
  if (x < 0) return static_cast<int32_t>(x - 0.5);
  return 0;
}

inline uint8_t ClampQuarter(int32_t s) {
  const int32_t v = s >> 2;
  return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}
}  // namespace

const H263DecColorTables& H263DecColors = gColors;

void BuildH263DecColorTables() {
  for (int i = 0; i < 256; ++i) {
    gColors.Yterm[i] = RoundHalfAway(4.656 * (i - 16));
    gColors.RfromV[i] = RoundHalfAway(6.384 * (i - 128));
    gColors.GfromU[i] = RoundHalfAway(-1.564 * (i - 128));
    gColors.GfromV[i] = RoundHalfAway(-3.252 * (i - 128));
    gColors.BfromU[i] = RoundHalfAway(8.072 * (i - 128));
  }
}

void H263DecI420ToBgr(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t width, int32_t height,
                      int32_t outRows, uint8_t* out) {
  const H263DecColorTables& t = gColors;
  const int32_t cw = width / 2;
  for (int32_t k = 0; k < height; ++k) {
    const int32_t outRow = height - 1 - k;
    if (outRow >= outRows) continue;
    const uint8_t* yr = y + k * width;
    const uint8_t* ur = u + (k / 2) * cw;
    const uint8_t* vr = v + (k / 2) * cw;
    uint8_t* o = out + static_cast<size_t>(outRow) * width * 3;
    for (int32_t x = 0; x < width; x += 2) {
      const int32_t uu = ur[x / 2], vv = vr[x / 2];
      const int32_t r = t.RfromV[vv], g = t.GfromU[uu] + t.GfromV[vv], b = t.BfromU[uu];
      for (int k2 = 0; k2 < 2; ++k2) {
        const int32_t l = t.Yterm[yr[x + k2]];
        o[0] = ClampQuarter(l + b);
        o[1] = ClampQuarter(l + g);
        o[2] = ClampQuarter(l + r);
        o += 3;
      }
    }
  }
}

}  // namespace norvex::h263
