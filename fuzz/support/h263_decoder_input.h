// The internal H.263 decoder on a run of pictures (the input split at byte-aligned picture start codes),
// each in a block of exactly its size, into an output of exactly the size its header announces.
// A picture that is not decoded leaves its output untouched.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "codec/h263/h263_decoder.h"
#include "fuzz/support/fuzz_input.h"

namespace norvex::fuzz::h263_decoder {

inline void Run(const uint8_t* data, size_t size) {
  using namespace norvex::h263;
  std::vector<size_t> starts{0};
  for (size_t i = 1; i + 2 < size && starts.size() < 8; ++i)
    if (data[i] == 0 && data[i + 1] == 0 && (data[i + 2] & 0xFC) == 0x80) starts.push_back(i);
  H263DecoderState* dec = H263DecOpen();
  FUZZ_CHECK(dec != nullptr);
  for (size_t k = 0; k < starts.size(); ++k) {
    const size_t end = k + 1 < starts.size() ? starts[k + 1] : size;
    const size_t n = end - starts[k];
    std::unique_ptr<uint8_t[]> pic(new uint8_t[n]);
    if (n > 0) std::memcpy(pic.get(), data + starts[k], n);
    // Source format from the header (PTYPE bits 6-8), zeros past the end.
    auto byteAt = [&](size_t i) -> uint32_t { return i < n ? pic[i] : 0; };
    const uint32_t format = ((byteAt(4) << 8 | byteAt(5)) >> 10) & 7;  // bits 35..37
    const size_t outBytes = H263DecRgbBytes(static_cast<int32_t>(format));
    std::unique_ptr<uint8_t[]> out(new uint8_t[outBytes > 0 ? outBytes : 1]);
    std::memset(out.get(), 0xA5, outBytes);
    const int32_t has = H263DecHasPictureStart(dec, pic.get(), n);
    const int32_t status = H263DecDecodeToRgb(dec, pic.get(), n, out.get(), outBytes);
    if (!has) FUZZ_CHECK(status == kH263DecNoPicture);
    if (status != kH263DecOk) {
      static const std::vector<uint8_t> untouched(640 * 480 * 3, 0xA5);
      FUZZ_CHECK(std::memcmp(out.get(), untouched.data(), outBytes) == 0);
    }
  }
  H263DecClose(dec);
}

}  // namespace norvex::fuzz::h263_decoder
