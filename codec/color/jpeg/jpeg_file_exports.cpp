// Exports that put the JPEG file decoder and the planar converters at a caller's disposal, and the
// bitmap file writer behind ConvertJpgToBitmap.
#include "codec/color/jpeg/jpeg_file_exports.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "codec/color/convert/planar_convert.h"
#include "codec/color/jpeg/jpeg_decoder.h"
#include "codec/norvex.h"

namespace norvex {

int32_t DecodeJpgFileToRgb(const char* path, BITMAPINFOHEADER* header, uint8_t* pixels, size_t capacity) {
  return DecodeJpgFile(path, header, pixels, capacity, 0) == kJpgOk ? 1 : 0;
}

int32_t WriteBitmapFile(BITMAPINFOHEADER* header, const uint8_t* pixels, const char* path) {
  const int64_t h = header->biHeight < 0 ? -int64_t{header->biHeight} : int64_t{header->biHeight};
  header->biHeight = static_cast<LONG>(h);
  uint64_t colours = header->biClrUsed;
  if (colours == 0 && header->biBitCount <= 8) colours = uint64_t{1} << header->biBitCount;
  uint64_t image;
  if (header->biCompression == BI_RLE8 || header->biCompression == BI_RLE4) {
    image = header->biSizeImage;
  } else {
    const int64_t row = ((int64_t{header->biBitCount} * header->biWidth + 31) >> 3) & ~int64_t{3};
    image = static_cast<uint64_t>(row < 0 ? 0 : row) * static_cast<uint64_t>(h);
  }
  const uint64_t offBits = 54 + 4 * colours;
  BITMAPFILEHEADER file{};
  file.bfType = 'B' | ('M' << 8);
  file.bfSize = static_cast<DWORD>(offBits + image);
  file.bfOffBits = static_cast<DWORD>(offBits);

  FILE* f = path != nullptr ? std::fopen(path, "wb") : nullptr;
  if (f == nullptr) return 0;
  // Every write and the close are checked: a partial bitmap is removed, not reported as written.
  bool ok = std::fwrite(&file, sizeof file, 1, f) == 1;
  const size_t infoBytes = sizeof(BITMAPINFOHEADER) + 4 * colours;
  ok = ok && std::fwrite(header, 1, infoBytes, f) == infoBytes;
  ok = ok && (image == 0 || std::fwrite(pixels, 1, image, f) == image);
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) {
    struct stat st;
    if (stat(path, &st) == 0 && S_ISREG(st.st_mode)) std::remove(path);  // never a device or pipe
    return 0;
  }
  return 1;
}

}  // namespace norvex

extern "C" {

int32_t NORVEX_API ConvertJpgToBitmap(const char* jpgPath, const char* bmpPath) {
  using namespace norvex;
  auto* header = static_cast<BITMAPINFOHEADER*>(std::malloc(sizeof(BITMAPINFOHEADER)));
  const int32_t size = GetJpgFileBufferSize(jpgPath);
  // An error number sizes the block all the same; the decode then fails with it.
  const uint64_t bytes = 3 * static_cast<uint64_t>(size < 0 ? 0 : size) / 2;
  auto* pixels = static_cast<uint8_t*>(std::malloc(bytes == 0 ? 1 : bytes));  // 0 bytes counts as available
  int32_t result = 0;
  if (header != nullptr && pixels != nullptr && DecodeJpgFileToRgb(jpgPath, header, pixels, bytes) != 0) {
    result = WriteBitmapFile(header, pixels, bmpPath);
  }
  std::free(pixels);
  std::free(header);
  return result;
}

int32_t NORVEX_API JPEGToYUV(const char* path, uint8_t* out, int32_t* width, int32_t* height, int32_t* kind) {
  using namespace norvex;
  const int32_t size = GetJpgFileBufferSize(path);
  if (out == nullptr) return size;
  // The caller sized out by the probe's answer; the decode is held to it.
  BITMAPINFOHEADER header{};
  if (DecodeJpgFile(path, &header, out, size < 0 ? 0 : static_cast<size_t>(size), 3) != kJpgOk) return 0;
  *width = header.biWidth;
  *height = header.biHeight;
  *kind = static_cast<int32_t>(header.biCompression);
  return 1;
}

int32_t NORVEX_API YUVToRGB(const uint8_t* yuv, uint8_t* rgb, BITMAPINFOHEADER* header, int32_t width, int32_t height,
                            int32_t kind) {
  using namespace norvex;
  if (rgb != nullptr) {
    const PlanarConverter convert = kind >= 0 && kind <= 3 ? kToBGR24ByKind[kind] : Yuv420ToBGR24;
    convert(rgb, yuv, width, height);
  }
  header->biSize = 40;
  header->biWidth = width;
  header->biHeight = height;
  header->biPlanes = 1;
  header->biBitCount = 24;
  header->biCompression = BI_RGB;
  header->biSizeImage = static_cast<DWORD>(BGR24Stride(width) * height);
  header->biXPelsPerMeter = 1;
  header->biYPelsPerMeter = 1;
  header->biClrUsed = 0;
  header->biClrImportant = 0;
  return 1;
}

}  // extern "C"
