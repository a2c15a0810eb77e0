// The file decoder behind JPEGToYUV and ConvertJpgToBitmap, on the input written to a file: the planes go
// into a block of exactly the size the probe answered, and the bitmap file is checked against its header.
#pragma once
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "codec/norvex.h"
#include "fuzz/support/fuzz_input.h"

namespace norvex::fuzz::jpeg_file {
namespace {

// Pictures whose probe answers more than this are left alone.
constexpr int32_t kLargestBuffer = 8 << 20;

std::string TempPath(const char* suffix) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir != nullptr ? dir : "/tmp") + "/norvex-fuzz-" + std::to_string(getpid()) + suffix;
}

bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return bytes;
  uint8_t block[65536];
  for (size_t got; (got = std::fread(block, 1, sizeof block, f)) > 0;) bytes.insert(bytes.end(), block, block + got);
  std::fclose(f);
  return bytes;
}

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

}  // namespace

// One fuzz input, as the jpeg_file_fuzz target runs it (also replayed by the regression tests).
inline void Run(const uint8_t* data, size_t size) {
  static const std::string jpg = TempPath(".jpg"), bmp = TempPath(".bmp");
  FUZZ_CHECK(WriteFile(jpg, data, size));

  const int32_t answer = JPEGToYUV(jpg.c_str(), nullptr, nullptr, nullptr, nullptr);
  if (answer > kLargestBuffer) return;
  if (answer > 0) {
    std::unique_ptr<uint8_t[]> planes(new uint8_t[size_t(answer)]);
    int32_t width = -1, height = -1, kind = -1;
    if (JPEGToYUV(jpg.c_str(), planes.get(), &width, &height, &kind) == 1) {
      // A frame header of width or height 0 gives an empty picture.
      FUZZ_CHECK(width >= 0 && height >= 0 && kind >= 0 && kind <= 3);
      const uint64_t px = uint64_t(width) * uint64_t(height);
      const uint64_t raw[4] = {3 * px / 2, 2 * px, 3 * px, px};
      FUZZ_CHECK(raw[kind] <= uint64_t(answer));
    } else {
      FUZZ_CHECK(width == -1 && height == -1 && kind == -1);
    }
  }

  std::remove(bmp.c_str());
  if (ConvertJpgToBitmap(jpg.c_str(), bmp.c_str()) == 1) {
    // The file holds the two headers and exactly the pixel bytes they announce.
    const std::vector<uint8_t> file = ReadFile(bmp);
    FUZZ_CHECK(file.size() >= 54 && file[0] == 'B' && file[1] == 'M');
    FUZZ_CHECK(Le32(&file[2]) == file.size() && Le32(&file[10]) == 54 && Le32(&file[34]) + 54 == file.size());
  } else {
    FILE* f = std::fopen(bmp.c_str(), "rb");
    FUZZ_CHECK(f == nullptr);
  }
}

}  // namespace norvex::fuzz::jpeg_file
