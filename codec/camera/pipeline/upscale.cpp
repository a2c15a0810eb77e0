/*
 * Enlarges a YUY2 picture by 6/5 in each direction, one channel at a time. ScaleChannel builds
 * output rows in groups of six, each from a source row through ScaleRow's horizontal rule, and
 * makes one row of each group by averaging the rows beside it. UpscaleYUY2 fills the output with
 * 128, then scales luma (every second byte) and the two chroma channels (every fourth byte, from
 * offsets 1 and 3) with that same routine.
 */
#include "codec/camera/pipeline/upscale.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace norvex {

namespace {

// The horizontal rule on one row.
void ScaleRow(uint8_t* out, const uint8_t* in, size_t step, size_t sourceSamples, size_t outputSamples) {
  const size_t last = sourceSamples - 1;
  // Indices past the source repeat its last sample, so a final partial group reads no byte beyond
  // the row.
  auto a = [&](size_t i) -> int { return in[std::min(i, last) * step]; };
  auto put = [&](size_t o, int v) { out[o * step] = static_cast<uint8_t>(v); };
  const size_t groups = outputSamples / 6, rest = outputSamples % 6;
  size_t i = 0, o = 0;
  // Each group reads 5 sources and writes 6: sources 10, 20, 30, 40, 50 give 10, 17, 25, 35, 42,
  // 50, since (10 + 3*20) >> 2 = 17 and (3*40 + 50) >> 2 = 42.
  for (size_t g = 0; g < groups; ++g, i += 5, o += 6) {
    const int a0 = a(i), a1 = a(i + 1), a2 = a(i + 2), a3 = a(i + 3), a4 = a(i + 4);
    put(o, a0);
    put(o + 1, (a0 + 3 * a1) >> 2);
    put(o + 2, (a1 + a2) >> 1);
    put(o + 3, (a2 + a3) >> 1);
    put(o + 4, (3 * a3 + a4) >> 2);
    put(o + 5, a4);
  }
  // Remainders of 1, 3 or 5 write nothing, so those outputs keep what dst held.
  if (rest == 2 || rest == 4) {
    const int a0 = a(i), a1 = a(i + 1);
    put(o, a0);
    put(o + 1, (a0 + 3 * a1) >> 2);
    if (rest == 4) {
      const int a2 = a(i + 2), a3 = a(i + 3);
      put(o + 2, (a1 + a2) >> 1);
      put(o + 3, (a2 + a3) >> 1);
    }
  }
}

// Samples the horizontal rule writes in a row.
size_t WrittenSamples(size_t outputSamples) {
  const size_t rest = outputSamples % 6;
  // 17 outputs (rest 5) give 12; 16 outputs (rest 4) give all 16.
  return outputSamples - rest + (rest == 2 || rest == 4 ? rest : 0);
}

void ScaleChannel(uint8_t* dst, const uint8_t* src, size_t step, int32_t sourceSamples, int32_t sourceRows,
                  int32_t outputSamples, int32_t outputRows) {
  if (sourceSamples <= 0 || sourceRows <= 0 || outputSamples <= 0 || outputRows <= 0) return;
  const size_t inStride = size_t(sourceSamples) * step, outStride = size_t(outputSamples) * step;
  const size_t rows = size_t(outputRows);
  auto outRow = [&](size_t r) { return dst + r * outStride; };
  // Output row r from source row s (the last source row stands in for rows past the end).
  auto scale = [&](size_t r, size_t s) {
    // Rows at or past outputRows are dropped here, so the group loop can ask for rows 6g+1 .. 6g+4
    // without checking.
    if (r < rows) {
      ScaleRow(outRow(r), src + std::min(s, size_t(sourceRows) - 1) * inStride, step, size_t(sourceSamples),
               size_t(outputSamples));
    }
  };
  for (size_t r = 0; r < 5; ++r) scale(r, r);
  // Counts the groups whose row 6g lies inside the output. 12 rows give one group: rows 0-4 and
  // 6-10 from source rows 0-4 and 5-9, and row 5 the mean of rows 4 and 6.
  const size_t groups = (rows - 1) / 6;
  const size_t written = WrittenSamples(size_t(outputSamples));
  for (size_t g = 1; g <= groups; ++g) {
    // Row 6g is source row 5g; row 6g-1 is the mean of its neighbours 6g-2 and 6g.
    scale(6 * g, 5 * g);
    const uint8_t* above = outRow(6 * g - 2);
    const uint8_t* below = outRow(6 * g);
    uint8_t* mid = outRow(6 * g - 1);
    for (size_t o = 0; o < written; ++o) mid[o * step] = static_cast<uint8_t>((above[o * step] + below[o * step]) >> 1);
    for (size_t k = 1; k <= 4; ++k) scale(6 * g + k, 5 * g + k);
  }
  const size_t tail = 6 * groups + 5;
  // When the last group stops one row short, that row repeats the one above. With 6 rows, row 5
  // copies row 4.
  if (tail < rows) {
    uint8_t* d = outRow(tail);
    const uint8_t* s = outRow(tail - 1);
    for (size_t o = 0; o < written; ++o) d[o * step] = s[o * step];
  }
}

}  // namespace

void UpscaleLuma(uint8_t* dst, const uint8_t* src, int32_t sourceSamples, int32_t sourceRows, int32_t outputSamples,
                 int32_t outputRows) {
  ScaleChannel(dst, src, 2, sourceSamples, sourceRows, outputSamples, outputRows);
}

void UpscaleChroma(uint8_t* dst, const uint8_t* src, int32_t sourceSamples, int32_t sourceRows, int32_t outputSamples,
                   int32_t outputRows) {
  ScaleChannel(dst, src, 4, sourceSamples, sourceRows, outputSamples, outputRows);
}

void UpscaleYUY2(const QJPGDecoder* decoder, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return;
  // The fill gives every sample the scalers skip, luma included, the value 128.
  std::memset(dst, 128, 2 * size_t(width) * size_t(height));
  const int32_t sw = static_cast<int32_t>(decoder->decodeWidth), sh = static_cast<int32_t>(decoder->decodeHeight);
  if (sw <= 0 || sh <= 0) return;
  UpscaleLuma(dst, src, sw, sh, width, height);
  // A source or output one sample wide has no chroma pair, so its chroma stays 128.
  if (sw < 2 || width < 2) return;
  UpscaleChroma(dst + 3, src + 3, sw / 2, sh, width / 2, height);
  UpscaleChroma(dst + 1, src + 1, sw / 2, sh, width / 2, height);
}

}  // namespace norvex
