// A decoder record holding what the picture steps read, and small picture helpers.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "codec/camera/frame/clamp_tables.h"
#include "codec/camera/frame/decoder_record.h"

namespace norvex::testing {

using Bytes = std::vector<uint8_t>;

// Output and decode sizes are equal, both clamp tables are set, and the tone table is the
// identity, so a tone step leaves samples unchanged.
inline QJPGDecoder StepDecoder(uint32_t width, uint32_t height) {
  QJPGDecoder d{};
  d.outputWidth = d.decodeWidth = width;
  d.outputHeight = d.decodeHeight = height;
  d.decodePixels = width * height;
  d.sampleClamp = SampleClamp();
  d.detailClamp = DetailClamp();
  for (int i = 0; i < 256; ++i) d.toneLut[i] = static_cast<uint8_t>(i);
  return d;
}

// Returns n bytes drawn uniformly from lo to hi; the same seed always gives the same bytes.
inline Bytes RandomBytes(size_t n, uint32_t seed, int lo = 0, int hi = 255) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> dist(lo, hi);
  Bytes b(n);
  for (auto& v : b) v = static_cast<uint8_t>(dist(rng));
  return b;
}

}  // namespace norvex::testing
