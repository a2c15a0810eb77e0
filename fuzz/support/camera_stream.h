// The stream settings that lead a camera fuzz input, read by the targets and written by the seed maker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/support/fuzz_input.h"

namespace norvex::fuzz {

constexpr uint32_t kFormatI420 = 0x30323449;   // "I420"
constexpr uint32_t kFormatYuy2 = 0x32595559;   // "YUY2"
constexpr uint32_t kFormatOther = 0x33424752;  // "RGB3": refused by the planar modes

struct StreamChoice {
  int32_t width = 0, height = 0;  // output size, from -2
  uint32_t openFlags = 0;         // DoubleSize 1, NoJfifWrap 2, ModeInFrame 4, ReducedFrames 8
  uint32_t mode = 0, quantSet = 0;
  uint32_t requestFlags = 0;   // the decode call's flags word (high quality and overrides)
  uint32_t format = 0;         // 0 BGR24, "I420", "YUY2" or another code
  uint16_t overrides[4] = {};  // autoLevelThreshold, colorEnhance, toneLevel, coringGain

  static constexpr int32_t kMinSize = -2, kMaxWidth = 360, kMaxHeight = 292;
  static constexpr uint32_t kFormats[4] = {0, kFormatI420, kFormatYuy2, kFormatOther};

  static StreamChoice Read(FuzzInput& in) {
    StreamChoice c;
    c.width = in.Range(kMinSize, kMaxWidth);
    c.height = in.Range(kMinSize, kMaxHeight);
    c.openFlags = in.Byte() & 0xF;
    c.mode = in.Byte() % 10;
    c.quantSet = in.Byte() % 8;
    c.requestFlags = in.Byte() & 0x1F;
    c.format = kFormats[in.Byte() % 4];
    for (uint16_t& o : c.overrides) o = static_cast<uint16_t>(in.Bytes(2));
    return c;
  }

  // The bytes that Read turns back into this choice.
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> b;
    auto put16 = [&](uint32_t v) {
      b.push_back(static_cast<uint8_t>(v >> 8));
      b.push_back(static_cast<uint8_t>(v));
    };
    put16(static_cast<uint32_t>(width - kMinSize));
    put16(static_cast<uint32_t>(height - kMinSize));
    b.push_back(static_cast<uint8_t>(openFlags));
    b.push_back(static_cast<uint8_t>(mode));
    b.push_back(static_cast<uint8_t>(quantSet));
    b.push_back(static_cast<uint8_t>(requestFlags));
    uint8_t f = 0;
    while (kFormats[f] != format) ++f;
    b.push_back(f);
    for (uint16_t o : overrides) put16(o);
    return b;
  }

  // The parameter record as a caller passes it: 8 bytes when no override is asked for, else 24.
  std::vector<uint8_t> Params() const {
    const uint32_t words[6] = {format, requestFlags, overrides[0], overrides[1], overrides[2], overrides[3]};
    const size_t bytes = (requestFlags & 0x1E) != 0 ? 24 : 8;
    std::vector<uint8_t> p(bytes);
    for (size_t i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(words[i / 4] >> (8 * (i % 4)));
    return p;
  }
};

}  // namespace norvex::fuzz
