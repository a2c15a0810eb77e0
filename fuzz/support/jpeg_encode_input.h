// JPEG_Encode's bounded entry on a picture of fuzzed format, quality and size held in a block of exactly
// its size, into an output block of exactly the capacity the export passes: accepted calls give a whole
// stream (stuffed scan, EOI, a 0 behind it), the export gives the same bytes, and one byte less room
// gives -1 without a write past the block.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "codec/jpegenc/jpeg_encoder.h"
#include "codec/norvex.h"
#include "fuzz/support/fuzz_input.h"

namespace norvex::fuzz::jpeg_encode {
namespace {

std::unique_ptr<uint8_t[]> Exact(size_t n) { return std::unique_ptr<uint8_t[]>(new uint8_t[n]); }

std::unique_ptr<uint8_t[]> ExactCopy(const std::vector<uint8_t>& bytes) {
  auto p = Exact(bytes.size());
  if (!bytes.empty()) std::memcpy(p.get(), bytes.data(), bytes.size());
  return p;
}

bool Accepted(uint32_t format, uint32_t w, uint32_t h, int32_t quality) {
  if (format == 6 || format > 9 || quality < 0 || quality > 4 || w == 0 || h == 0) return false;
  if ((format == 0 || format == 1 || format == 8) && w % 2) return false;
  if ((format == 0 || format == 1) && h % 2) return false;
  return true;
}

}  // namespace

// One fuzz input, as the jpeg_encode_fuzz target runs it (also replayed by the regression tests).
inline void Run(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const uint32_t format = in.Byte() % 11;
  const int32_t quality = static_cast<int32_t>(in.Byte() % 6) - (in.Flag() ? 1 : 0);
  const uint32_t w = static_cast<uint32_t>(in.Range(1, 80)), h = static_cast<uint32_t>(in.Range(1, 80));
  const bool accepted = Accepted(format, w, h, quality);
  if (!accepted && (format == 6 || format > 9)) return;  // refused before anything (and prints a line)
  const size_t inputBytes = static_cast<size_t>(jpegenc::InputSize(format, w, h));
  const std::vector<uint8_t> picture = in.Block(inputBytes);

  const size_t capacity = static_cast<size_t>(jpegenc::EncodeCapacity(format, w, h));
  auto out = Exact(capacity);
  auto src = ExactCopy(picture);
  const int64_t n = jpegenc::EncodeJpegBounded(format, out.get(), capacity, src.get(), w, h, quality);
  FUZZ_CHECK((n > 0) == accepted);
  if (!accepted) {
    FUZZ_CHECK(std::memcmp(src.get(), picture.data(), inputBytes) == 0);
    return;
  }
  const size_t len = static_cast<size_t>(n);
  const size_t header = format == 7 ? 597 : 607;
  FUZZ_CHECK(len >= header + 2 && len < capacity);
  FUZZ_CHECK(out[0] == 0xFF && out[1] == 0xD8 && out[len - 2] == 0xFF && out[len - 1] == 0xD9 && out[len] == 0);
  // Every FF of the scan is followed by a stuffed 00.
  for (size_t i = header; i + 2 < len; ++i) {
    if (out[i] == 0xFF) FUZZ_CHECK(out[++i] == 0x00);
  }
  // Bitmap input is left top-down.
  if (format == 4 || format == 5) {
    const size_t row = static_cast<size_t>(w) * (format == 5 ? 3 : 2);
    for (uint32_t y = 0; y < h; ++y)
      FUZZ_CHECK(std::memcmp(src.get() + y * row, picture.data() + (h - 1 - y) * row, row) == 0);
  }

  // The export, on a fresh copy, writes the same stream.
  auto viaExport = Exact(capacity);
  auto src2 = ExactCopy(picture);
  FUZZ_CHECK(JPEG_Encode(format, viaExport.get(), src2.get(), w, h, quality) == static_cast<int32_t>(n));
  FUZZ_CHECK(std::memcmp(viaExport.get(), out.get(), len + 1) == 0);

  // With room for the stream but not the 0 behind it: refused, and nothing written past the block.
  auto tight = Exact(len);
  auto src3 = ExactCopy(picture);
  FUZZ_CHECK(jpegenc::EncodeJpegBounded(format, tight.get(), len, src3.get(), w, h, quality) == -1);
}

}  // namespace norvex::fuzz::jpeg_encode
