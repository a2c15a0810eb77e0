// One opening of an AVI file's first video stream, as each frame reader makes it, and the choice of the
// sample a reader decodes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/avifile/avifile.h"

namespace norvex {

// Pictures whose w x h x 3 exceeds this are refused by every reader.
constexpr uint64_t kAviPictureCap = uint64_t{256} << 20;

// The file, its first "vids" stream and the stream format, released when it goes. Open copies the
// format's first 40 bytes into bmih (zeroing what a shorter format does not hold).
struct AviSource {
  PAVIFILE file = nullptr;
  PAVISTREAM stream = nullptr;
  size_t formatSize = 0;
  ~AviSource();
  bool Open(const char* path, BITMAPINFOHEADER* bmih);
};

// What every reader needs: a whole 40-byte format, 0 < w, 0 < h and w x h x 3 within the cap (in 64
// bits).
bool UsablePicture(const AviSource& source, const BITMAPINFOHEADER& bmih);

// A heap block of a sample (or scratch picture), zero-filled; null data when it could not be had.
struct AviBuffer {
  std::unique_ptr<uint8_t[]> data;
  size_t size = 0;
  bool Allocate(size_t n);
};

// Walks the samples from 0 and reads into sample the second one for which qualifies(size) holds.
template <typename Qualifies>
bool ReadSecondQualifyingSample(PAVISTREAM stream, Qualifies qualifies, AviBuffer* sample) {
  const LONG length = AVIStreamLength(stream);
  int found = 0;
  for (LONG i = 0; i < length; ++i) {
    LONG bytes = 0, samples = 0;
    if (AVIStreamRead(stream, i, 1, nullptr, 0, &bytes, &samples) != AVIERR_OK) return false;
    if (!qualifies(bytes) || ++found < 2) continue;
    if (!sample->Allocate(static_cast<size_t>(bytes))) return false;
    LONG got = 0;
    if (AVIStreamRead(stream, i, 1, sample->data.get(), bytes, &got, &samples) != AVIERR_OK) return false;
    return got == bytes;
  }
  return false;
}

// The header of a delivered picture: 24-bit BI_RGB of the stream's w x h (biSize kept when asked).
void DescribeDeliveredPicture(BITMAPINFOHEADER* bmih, bool keepSize);

}  // namespace norvex
