// Camera still pictures through the three exports: the leading bytes choose the export, the request
// and the parameters; the rest is the source, held in a block of exactly the size the type needs (the
// stream's own length for segment streams). The output block is exactly what the caller must provide.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "codec/norvex.h"
#include "fuzz/support/fuzz_input.h"

namespace norvex::fuzz::still_image {

struct StillChoice {
  uint8_t exportId = 0;  // 0 ConvertToRgb24C, 1 its test version, 2 ConvertToPolaroid
  uint32_t type = 5;
  int32_t width = 0, height = 0;
  uint8_t sensorByte = 0;
  uint8_t colourOn = 1, gammaOn = 0, saturationEnable = 0, autoLevels = 0;

  static constexpr int32_t kMaxWidth = 200, kMaxHeight = 150;

  static StillChoice Read(FuzzInput& in) {
    StillChoice c;
    c.exportId = in.Byte() % 3;
    c.type = in.Byte() % 10;
    c.width = in.Range(0, kMaxWidth);
    c.height = in.Range(0, kMaxHeight);
    c.sensorByte = in.Byte();
    const uint8_t flags = in.Byte();
    c.colourOn = flags & 1, c.gammaOn = flags >> 1 & 1, c.saturationEnable = flags >> 2 & 1,
    c.autoLevels = flags >> 3 & 1;
    return c;
  }

  // The bytes that Read turns back into this choice.
  std::vector<uint8_t> Bytes() const {
    return {exportId,
            static_cast<uint8_t>(type),
            static_cast<uint8_t>(width >> 8),
            static_cast<uint8_t>(width),
            static_cast<uint8_t>(height >> 8),
            static_cast<uint8_t>(height),
            sensorByte,
            static_cast<uint8_t>(colourOn | gammaOn << 1 | saturationEnable << 2 | autoLevels << 3)};
  }

  size_t SourceBytes(size_t left) const {
    const size_t n = size_t(width) * size_t(height);
    return type <= 3 ? n : type == 4 ? 3 * n / 4 : left;
  }
  size_t OutputBytes() const { return size_t(width) * size_t(height) * (exportId == 2 ? 1 : 3); }
};

// One call into a fresh output of the given fill; returns Polaroid's result (0 for the others).
inline int32_t Call(const StillChoice& c, const std::vector<uint8_t>& source, uint8_t* out) {
  ConvertRequest r{};
  r.type = c.type;
  r.width = static_cast<uint32_t>(c.width);
  r.height = static_cast<uint32_t>(c.height);
  r.sourceLength = static_cast<uint32_t>(source.size());
  r.sensorWord = uint32_t(c.sensorByte) << 16;
  ConvertParams p{};
  p.colourOn = c.colourOn;
  p.gammaLevel = c.gammaOn ? 1000 : 2048;
  p.saturationEnable = c.saturationEnable;
  p.autoLevels = c.autoLevels;
  const uint8_t* src = source.empty() ? nullptr : source.data();
  if (c.exportId == 2) return ConvertToPolaroid(&r, src, out);
  if (c.exportId == 0) {
    ConvertToRgb24C(&r, &p, src, out);
    return 0;
  }
  FrameStats stats;
  std::memset(&stats, 0x5A, sizeof stats);
  ConvertToRgb24C_TestVersion(&r, &p, src, out, &stats);
  FUZZ_CHECK(stats.reserved[0] == 0 && stats.reserved[1] == 0 && stats.reserved[2] == 0 && stats.reserved2 == 0);
  return 0;
}

// One fuzz input, as the still_image_fuzz target runs it (also replayed by the regression tests).
inline void Run(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const StillChoice c = StillChoice::Read(in);
  const std::vector<uint8_t> source = in.Block(c.SourceBytes(in.Left()));
  const size_t outBytes = c.OutputBytes();
  std::unique_ptr<uint8_t[]> a(new uint8_t[outBytes]), b(new uint8_t[outBytes]);
  std::memset(a.get(), 0xA5, outBytes);
  std::memset(b.get(), 0xA5, outBytes);
  const int32_t result = Call(c, source, a.get());
  if (c.exportId == 2) {
    const bool converted = c.type <= 3 || c.type == 5;
    FUZZ_CHECK(result == (converted ? (outBytes == 0 ? -1 : 0) : int32_t(c.type)));
    if (!converted) {
      for (size_t i = 0; i < outBytes; ++i) FUZZ_CHECK(a[i] == 0xA5);
    }
  }
  // The same call gives the same bytes.
  FUZZ_CHECK(Call(c, source, b.get()) == result);
  FUZZ_CHECK(std::memcmp(a.get(), b.get(), outBytes) == 0);
}

}  // namespace norvex::fuzz::still_image
