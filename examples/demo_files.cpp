/*
 * Holds the demos' file helpers. ReadFile takes in a whole binary file, WriteFile replaces a file
 * with a byte vector, and WriteBitmap writes a 24-bit BI_RGB .bmp from packed bottom-up BGR rows.
 */
#include "examples/demo_files.h"

#include <fstream>
#include <iterator>

#include "platform/win32.h"

namespace demo {

bool ReadFile(const std::filesystem::path& path, std::vector<uint8_t>* bytes) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened leaves bytes untouched and gives false.
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // False when either the open or the write failed, since both leave the stream in a failed state.
  return static_cast<bool>(out);
}

bool WriteBitmap(const std::filesystem::path& path, int32_t width, int32_t height, const uint8_t* pixels) {
  const size_t rowBytes = 3 * size_t(width);
  // File rows are padded to a multiple of 4 bytes: width 5 gives 15 bytes, stored as 16.
  const size_t stride = (rowBytes + 3) & ~size_t{3};
  const size_t imageBytes = stride * size_t(height);
  BITMAPINFOHEADER info{};
  info.biSize = sizeof info;
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  info.biSizeImage = static_cast<DWORD>(imageBytes);
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;  // "BM"
  // The pixels start right after the two headers.
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = static_cast<DWORD>(file.bfOffBits + imageBytes);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(&file), sizeof file);
  out.write(reinterpret_cast<const char*>(&info), sizeof info);
  const char pad[3] = {0, 0, 0};
  for (int32_t y = 0; y < height; ++y) {
    // The source rows are unpadded, so the source steps by rowBytes while the file gets stride -
    // rowBytes zero bytes after each row.
    out.write(reinterpret_cast<const char*>(pixels + y * rowBytes), static_cast<std::streamsize>(rowBytes));
    out.write(pad, static_cast<std::streamsize>(stride - rowBytes));
  }
  return static_cast<bool>(out);
}

}  // namespace demo
