// Helpers of the still-image tests: contexts for the steps alone, and export calls on exact-size
// buffers with canaries behind them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "codec/camera/still/still_context.h"
#include "codec/norvex.h"
#include "tests/support/still_writer.h"

namespace stilltest {

constexpr uint8_t kCanary = 0xA5;
constexpr size_t kCanaryBytes = 64;

// A context as an export sets it up for a w x h picture.
inline std::unique_ptr<norvex::still::PipelineContext> Context(uint32_t width, uint32_t height) {
  auto c = std::make_unique<norvex::still::PipelineContext>();
  c->width = width;
  c->height = height;
  c->pixelCount = width * height;
  c->gammaLevel = 2048;
  norvex::still::BuildClampTables(c.get());
  return c;
}

// The output of one call: `bytes` bytes to look at, then canaries that must stay.
struct Output {
  std::vector<uint8_t> buffer;
  size_t bytes = 0;
  explicit Output(size_t n, uint8_t fill = kCanary) : buffer(n + kCanaryBytes, fill), bytes(n) {
    std::fill(buffer.begin() + static_cast<long>(n), buffer.end(), kCanary);
  }
  uint8_t* data() { return buffer.data(); }
  std::vector<uint8_t> Picture() const { return {buffer.begin(), buffer.begin() + static_cast<long>(bytes)}; }
  bool CanariesKept() const {
    for (size_t i = bytes; i < buffer.size(); ++i)
      if (buffer[i] != kCanary) return false;
    return true;
  }
  bool Untouched(uint8_t fill = kCanary) const {
    for (size_t i = 0; i < bytes; ++i)
      if (buffer[i] != fill) return false;
    return true;
  }
};

// ConvertToRgb24C_TestVersion on an exact copy of the stream (sourceLength = its size unless given),
// into an output of 3 w h bytes.
inline Output Convert(uint32_t type, uint32_t w, uint32_t h, const std::vector<uint8_t>& source,
                      const ConvertParams& params = Params(), FrameStats* stats = nullptr, long sourceLength = -1,
                      uint32_t sensorWord = 0) {
  const qjpgtest::ExactBuffer exact = qjpgtest::ExactCopy(source);
  const ConvertRequest r =
      Request(type, w, h, sourceLength >= 0 ? uint32_t(sourceLength) : uint32_t(source.size()), sensorWord);
  Output out(size_t(w) * h * 3);
  FrameStats own{};
  ConvertToRgb24C_TestVersion(&r, &params, exact.get(), out.data(), stats ? stats : &own);
  return out;
}

inline Output Polaroid(uint32_t type, uint32_t w, uint32_t h, const std::vector<uint8_t>& source, int32_t* result) {
  const qjpgtest::ExactBuffer exact = qjpgtest::ExactCopy(source);
  const ConvertRequest r = Request(type, w, h, uint32_t(source.size()));
  Output out(size_t(w) * h);
  *result = ConvertToPolaroid(&r, exact.get(), out.data());
  return out;
}

// The planes a segment of these planes and set decodes to, every byte: libjpeg reads the dequantised
// coefficients (a wrap with factors of one), the plain inverse DCT transforms them, clamped to 0..255.
// ok is false when libjpeg could not read them.
qjpgtest::FramePlanes ExactPlanes(const qjpgtest::FramePlanes& planes, int quantSet, bool* ok);

// Rows of rowBytes in the reverse order.
inline std::vector<uint8_t> Flipped(const std::vector<uint8_t>& p, size_t rowBytes) {
  std::vector<uint8_t> out(p.size());
  const size_t rows = p.size() / rowBytes;
  for (size_t y = 0; y < rows; ++y)
    std::copy_n(p.begin() + long(y * rowBytes), rowBytes, out.begin() + long((rows - 1 - y) * rowBytes));
  return out;
}

}  // namespace stilltest
