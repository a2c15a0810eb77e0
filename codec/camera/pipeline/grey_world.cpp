/*
 * Estimates a colour cast from the DC thumbnail in bufferB and removes it from the YUY2 picture in
 * bufferA. Each 4-byte cell is turned into RGB through fixed-point tables scaled by 4096. Cells
 * whose red and blue lie within the bounds tables for their green count as grey. The rounded mean
 * of their U and V offsets from 128 is then subtracted from every chroma sample.
 */
#include "codec/camera/pipeline/grey_world.h"

#include <cstddef>

#include "codec/camera/frame/qjpg_tables.h"

namespace norvex {

void GreyWorldBalance(QJPGDecoder* d) {
  const uint8_t* clamp = d->sampleClamp;
  const QJPGTableSet& t = QJPGTables;
  const size_t cells = size_t{d->decodeHeight / 8} * (d->decodeWidth / 16);
  const uint8_t* cell = d->bufferB;
  int64_t sumU = 0, sumV = 0, n = 0;
  for (size_t i = 0; i < cells; ++i, cell += 4) {
    const int y = (cell[0] + cell[1]) >> 1;
    const int u = cell[2], v = cell[3];
    // Integer division truncates toward zero, as the colour offsets require.
    const int r = clamp[y + t.YccToRgb.CrToRed[v] / 4096];
    const int g = clamp[y + (t.YccToRgb.CbToGreen[u] + t.YccToRgb.CrToGreen[v]) / 4096];
    const int b = clamp[y + t.YccToRgb.CbToBlue[u] / 4096];
    if (t.GreyWorldRedMin[g] <= r && r <= t.GreyWorldRedMax[g] && t.GreyWorldBlueMin[g] <= b &&
        b <= t.GreyWorldBlueMax[g]) {
      sumU += u - 128;
      sumV += v - 128;
      ++n;
    }
  }
  if (n == 0) return;
  // Adding n / 2 rounds the mean: sumU = 7 over n = 2 gives 4.
  const int meanU = static_cast<int>((sumU + n / 2) / n);
  const int meanV = static_cast<int>((sumV + n / 2) / n);
  uint8_t* p = d->bufferA;
  const size_t pairs = size_t{d->decodeWidth} * d->decodeHeight / 2;
  for (size_t i = 0; i < pairs; ++i, p += 4) {
    // p[1] is U and p[3] is V in each Y0 U Y1 V pair; the difference can fall outside 0..255, so
    // it goes through the clamp table.
    p[1] = clamp[p[1] - meanU];
    p[3] = clamp[p[3] - meanV];
  }
}

}  // namespace norvex
