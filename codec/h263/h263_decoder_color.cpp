/*
 * Builds the BT.601 video-range tables in quarter units and turns decoded I420 planes into
 * bottom-up BGR24 rows. BuildH263DecColorTables fills the five tables that BgrRowsC reads.
 * H263DecI420ToBgr walks the picture two rows at a time, flips each pair into bottom-up order and
 * hands it, with the chroma row it shares, to H263Dsp.bgrRows. BgrRowsC adds a luma term to three
 * chroma terms for each pixel and clamps the sum through a table built on first use.
 */
#include "codec/h263/h263_decoder_color.h"

#include "codec/h263/h263_dsp.h"

namespace norvex::h263 {

namespace {
H263DecColorTables gColors;

// Rounds half away from zero: 2.5 gives 3 and -2.5 gives -3.
int32_t RoundHalfAway(double x) {
  if (x > 0) return static_cast<int32_t>(x + 0.5);
  if (x < 0) return static_cast<int32_t>(x - 0.5);
  return 0;
}

constexpr int kClampOrigin = 320;

inline uint8_t ClampQuarter(int32_t s) {
  const int32_t v = s >> 2;
  return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}
}  // namespace

const H263DecColorTables& H263DecColors = gColors;

void BuildH263DecColorTables() {
  for (int i = 0; i < 256; ++i) {
    // Quarter units: luma 16 maps to 0, and luma 235 maps to 4.656 × 219 ≈ 1019.7, rounded to
    // 1020, which a later shift by 2 turns into 255.
    gColors.Yterm[i] = RoundHalfAway(4.656 * (i - 16));
    gColors.RfromV[i] = RoundHalfAway(6.384 * (i - 128));
    gColors.GfromU[i] = RoundHalfAway(-1.564 * (i - 128));
    gColors.GfromV[i] = RoundHalfAway(-3.252 * (i - 128));
    gColors.BfromU[i] = RoundHalfAway(8.072 * (i - 128));
  }
}

void BgrRowsC(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v, int32_t width, uint8_t* out0,
              uint8_t* out1) {
  const H263DecColorTables& t = gColors;
  // clampQ(s) = clamp(s asr 2, 0, 255) as a table over the sums these tables can make (-1107..2138).
  static const auto kClamp = [] {
    struct {
      uint8_t at[1024];
    } c{};
    // ClampQuarter divides 4 (i − 320) by 4 again, so entry i holds clamp(i − 320, 0, 255).
    for (int i = 0; i < 1024; ++i) c.at[i] = ClampQuarter(4 * (i - kClampOrigin));
    return c;
  }();
  // clamp[j] is valid for j from -320 to 703, which covers every (sum >> 2) from -277 to 534.
  const uint8_t* clamp = kClamp.at + kClampOrigin;
  // Each step handles two pixels that share one chroma sample, so the width must be even.
  for (int32_t x = 0; x < width; x += 2) {
    const int32_t uu = u[x / 2], vv = v[x / 2];
    const int32_t r = t.RfromV[vv], g = t.GfromU[uu] + t.GfromV[vv], b = t.BfromU[uu];
    // (s asr 2) through the table: the sums stay within its range.
    auto put = [&](uint8_t* o, int32_t l) {
      // Bytes go out in B, G, R order. For Y = 235 and U = V = 128 the chroma terms are 0, so each
      // channel is 1020 >> 2 = 255.
      o[0] = clamp[(l + b) >> 2];
      o[1] = clamp[(l + g) >> 2];
      o[2] = clamp[(l + r) >> 2];
    };
    // A null row pointer lets the caller convert only one row of the pair.
    if (out0) {
      put(out0 + 3 * x, t.Yterm[y0[x]]);
      put(out0 + 3 * x + 3, t.Yterm[y0[x + 1]]);
    }
    if (out1) {
      put(out1 + 3 * x, t.Yterm[y1[x]]);
      put(out1 + 3 * x + 3, t.Yterm[y1[x + 1]]);
    }
  }
}

void H263DecI420ToBgr(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t width, int32_t height,
                      int32_t outRows, uint8_t* out) {
  const int32_t cw = width / 2;
  const size_t rowBytes = static_cast<size_t>(width) * 3;
  for (int32_t k = 0; k < height; k += 2) {
    // Picture rows k and k + 1 share their chroma row; row k lands in out row height - 1 - k.
    const int32_t out0 = height - 1 - k, out1 = out0 - 1;
    // For 160 x 128 with outRows 120, picture rows 0..7 land in out rows 127..120 and are dropped.
    // This is how the picture loses its top 8 rows.
    const bool write0 = out0 < outRows, write1 = out1 < outRows;
    if (!write0 && !write1) continue;
    const uint8_t* y0 = y + static_cast<size_t>(k) * width;
    uint8_t* o0 = out + static_cast<size_t>(out0) * rowBytes;
    H263Dsp.bgrRows(y0, y0 + width, u + static_cast<size_t>(k / 2) * cw, v + static_cast<size_t>(k / 2) * cw, width,
                    write0 ? o0 : nullptr, write1 ? o0 - rowBytes : nullptr);
  }
}

}  // namespace norvex::h263
