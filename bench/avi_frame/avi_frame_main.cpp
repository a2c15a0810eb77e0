// A command-line frame grabber over the library, for whole-process timing beside ffmpeg: writes the
// frame the library takes of the AVI file's first video stream as raw bottom-up BGR24.
// usage: norvex_avi_frame IN.avi OUT.bgr
#include <cstdio>
#include <vector>

#include "codec/norvex.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  BITMAPINFOHEADER bmih{};
  if (ExtractBitmapFromAviFile(argv[1], &bmih, nullptr, nullptr, nullptr) != 1) return 1;
  if (bmih.biWidth <= 0 || bmih.biHeight <= 0) return 1;
  std::vector<unsigned char> pixels(size_t(bmih.biWidth) * size_t(bmih.biHeight) * 3);
  if (ExtractBitmapFromAviFile(argv[1], &bmih, pixels.data(), nullptr, nullptr) != 1) return 1;
  FILE* f = std::fopen(argv[2], "wb");
  if (f == nullptr) return 1;
  const bool ok = std::fwrite(pixels.data(), 1, pixels.size(), f) == pixels.size();
  return std::fclose(f) == 0 && ok ? 0 : 1;
}
