// MJpgDecode_Internal on a picture held in a block of exactly its size, into an output block of exactly the
// size the caller must give it for the picture and mode; the plain bit reader must give the same result.
// The first byte chooses the output mode, the rest is the picture.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "codec/color/jpeg/jpeg_decoder.h"
#include "codec/norvex.h"
#include "fuzz/support/fuzz_input.h"

namespace norvex::fuzz::mjpg {
namespace {

using norvex::JpgPicture;

// Pictures whose output would exceed this are left alone (refused by the bounded decoder first).
constexpr size_t kLargestOutput = size_t{6} << 20;

// A heap block of exactly n bytes (n = 0 included), so that any access past it is caught.
std::unique_ptr<uint8_t[]> Exact(size_t n) { return std::unique_ptr<uint8_t[]>(new uint8_t[n]); }

}  // namespace

// One fuzz input, as the mjpg_fuzz target runs it (also replayed by the regression tests).
inline void Run(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  static const int32_t kModes[] = {0, 1, 2, 3, 4, -1};
  const int32_t mode = kModes[in.Byte() % 6];
  const std::vector<uint8_t> picture = in.Rest();
  const uint8_t* src = picture.empty() ? nullptr : picture.data();
  const int32_t srcLen = static_cast<int32_t>(picture.size());

  // Learn the picture's size with the bounded decoder, which refuses large pictures before allocating.
  static uint8_t* const scratch = new uint8_t[kLargestOutput];
  JpgPicture pic{};
  const int32_t sized = norvex::DecodeJpgMemory(scratch, kLargestOutput, src, srcLen, norvex::kJpgOutBGR24, &pic);
  if (sized == kJpgOutputTooSmall) return;
  const size_t bytes =
      sized == 0 ? norvex::JpgOutputSize(pic.kind, mode, uint64_t(pic.width), uint64_t(pic.height)) : 0;

  auto out = Exact(bytes);
  const int32_t result = MJpgDecode_Internal(out.get(), src, srcLen, mode);
  FUZZ_CHECK(result == sized);

  // The plain reader, into an exact block when the picture decodes (else the roomy one, so that its
  // error is met and not a refusal of the size).
  auto plain = Exact(bytes);
  const int32_t plainResult =
      result == 0
          ? norvex::DecodeJpgMemory(plain.get(), bytes, src, srcLen, mode, nullptr, norvex::JpgReader::kPlain)
          : norvex::DecodeJpgMemory(scratch, kLargestOutput, src, srcLen, mode, nullptr, norvex::JpgReader::kPlain);
  FUZZ_CHECK(plainResult == result);
  if (result == 0) FUZZ_CHECK(bytes == 0 || std::memcmp(plain.get(), out.get(), bytes) == 0);

  // One byte short: refused before anything is written.
  if (result == 0 && bytes > 0) {
    auto shorter = Exact(bytes - 1);
    std::memset(shorter.get(), 0xA5, bytes - 1);
    FUZZ_CHECK(norvex::DecodeJpgMemory(shorter.get(), bytes - 1, src, srcLen, mode) == kJpgOutputTooSmall);
    for (size_t i = 0; i < bytes - 1; ++i) FUZZ_CHECK(shorter[i] == 0xA5);
  }
}

}  // namespace norvex::fuzz::mjpg
