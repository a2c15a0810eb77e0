// The AVI file layer and ExtractBitmapFromAviFile on a file made of the fuzz input: every stream's
// format and samples read back through exact blocks, then the stream's report and one frame into a
// buffer of exactly w x h x 3 bytes. Every file and stream must be released, and a failed extraction
// must leave the pixels as they were.
#pragma once
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "codec/norvex.h"
#include "fuzz/support/fuzz_input.h"
#include "platform/avifile/avifile.h"

namespace norvex::fuzz::avi {
namespace {

constexpr size_t kLargestPicture = size_t{4} << 20;  // larger pictures are only reported
constexpr LONG kSamplesRead = 64;                    // per stream

std::unique_ptr<uint8_t[]> Exact(size_t n) { return std::unique_ptr<uint8_t[]>(new uint8_t[n == 0 ? 1 : n]); }

const std::string& InputPath() {
  static const std::string path = "/tmp/norvex-avi-fuzz-" + std::to_string(getpid()) + ".avi";
  return path;
}

void ReadStream(PAVISTREAM s) {
  LONG size = -1;
  if (AVIStreamReadFormat(s, 0, nullptr, &size) == AVIERR_OK) {
    FUZZ_CHECK(size >= 0);
    auto format = Exact(static_cast<size_t>(size));
    LONG got = size;
    FUZZ_CHECK(AVIStreamReadFormat(s, 0, format.get(), &got) == AVIERR_OK && got == size);
  }
  const LONG length = AVIStreamLength(s);
  FUZZ_CHECK(length >= 0);
  AVIStreamSampleToTime(s, length);
  LONG total = 0;
  for (LONG i = 0; i < kSamplesRead; ++i) {
    LONG bytes = -1, count = -1;
    if (AVIStreamRead(s, i, 1, nullptr, 0, &bytes, &count) != AVIERR_OK) break;
    FUZZ_CHECK(bytes >= 0 && count == 1);
    auto sample = Exact(static_cast<size_t>(bytes));
    LONG got = -1;
    FUZZ_CHECK(AVIStreamRead(s, i, 1, sample.get(), bytes, &got, &count) == AVIERR_OK && got == bytes);
    total += bytes;
  }
  // Five at once into a block of their total size.
  LONG bytes = 0, count = 0;
  if (AVIStreamRead(s, 0, 5, nullptr, 0, &bytes, &count) == AVIERR_OK && bytes <= total) {
    auto block = Exact(static_cast<size_t>(bytes));
    LONG got = -1;
    FUZZ_CHECK(AVIStreamRead(s, 0, 5, block.get(), bytes, &got, &count) == AVIERR_OK && got == bytes);
  }
}

}  // namespace

// One fuzz input, as the avi_fuzz target runs it (also replayed by the regression tests).
inline void Run(const uint8_t* data, size_t size) {
  const std::string& path = InputPath();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);

  AVIFileInit();
  PAVIFILE file = nullptr;
  if (AVIFileOpenA(&file, path.c_str(), OF_SHARE_DENY_WRITE, nullptr) == AVIERR_OK) {
    for (LONG i = 0;; ++i) {
      PAVISTREAM s = nullptr;
      if (AVIFileGetStream(file, &s, 0, i) != AVIERR_OK) break;
      ReadStream(s);
      AVIStreamRelease(s);
    }
    AVIFileRelease(file);
  }
  AVIFileExit();
  FUZZ_CHECK(avifile::LiveFiles() == 0 && avifile::LiveStreams() == 0 && avifile::InitDepth() == 0);

  BITMAPINFOHEADER bmih{};
  int32_t frames = 0;
  float seconds = 0;
  if (ExtractBitmapFromAviFile(path.c_str(), &bmih, nullptr, &frames, &seconds) == 1) {
    FUZZ_CHECK(frames >= 0 && seconds >= 0);
    const int64_t w = bmih.biWidth, h = bmih.biHeight;
    if (w > 0 && h > 0 && uint64_t(w) * uint64_t(h) * 3 <= kLargestPicture) {
      const size_t n = size_t(w) * size_t(h) * 3;
      auto pixels = Exact(n);
      std::memset(pixels.get(), 0xA5, n);
      if (ExtractBitmapFromAviFile(path.c_str(), &bmih, pixels.get(), nullptr, nullptr) == 1) {
        FUZZ_CHECK(bmih.biWidth == w && bmih.biHeight == h && bmih.biBitCount == 24 && bmih.biCompression == BI_RGB);
      } else {
        for (size_t i = 0; i < n; ++i) FUZZ_CHECK(pixels[i] == 0xA5);
      }
    }
  }
  FUZZ_CHECK(avifile::LiveFiles() == 0 && avifile::LiveStreams() == 0 && avifile::InitDepth() == 0);
}

}  // namespace norvex::fuzz::avi
