// Demo host: loads the codec library the way a capture application does, converts the bundled JPEG
// pictures and decodes the bundled camera frames through the video compression manager into .bmp files.
#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "examples/demo_files.h"
#include "platform/vfw/host/driver_manager.h"

namespace {

namespace fs = std::filesystem;

// Converts every bundled JPEG picture to a .bmp file in demo-out/ with ConvertJpgToBitmap.
int ConvertBundledJpegs(void* lib) {
  using Convert = int32_t (*)(const char*, const char*);
  // The name is looked up in the already loaded library; null means the library does not export
  // it.
  auto convert = reinterpret_cast<Convert>(dlsym(lib, "ConvertJpgToBitmap"));
  if (convert == nullptr) {
    std::fprintf(stderr, "ConvertJpgToBitmap is not exported\n");
    return 1;
  }
  const fs::path in = fs::path(NORVEX_SOURCE_DIR) / "data" / "jpeg";
  // The output folder is made absolute so that the printed paths are full paths.
  const fs::path out = fs::absolute("demo-out");
  std::error_code ec;
  // Errors go into ec rather than being thrown, and an existing folder is not an error.
  fs::create_directories(out, ec);
  std::vector<fs::path> pictures;
  // With the error_code overload, a missing input folder yields no entries instead of an
  // exception.
  for (const auto& entry : fs::directory_iterator(in, ec)) {
    if (entry.path().extension() == ".jpg") pictures.push_back(entry.path());
  }
  // Sorting keeps the order of conversion and printing the same whatever order the directory lists
  // its entries in.
  std::sort(pictures.begin(), pictures.end());
  int written = 0;
  for (const fs::path& jpg : pictures) {
    const fs::path bmp = out / jpg.filename().replace_extension(".bmp");
    if (convert(jpg.c_str(), bmp.c_str()) == 1) {
      std::ifstream f(bmp, std::ios::binary);
      // The 14-byte file header is followed by biSize, so biWidth sits at byte 18 and biHeight at
      // byte 22; 26 bytes cover both.
      char header[26] = {};
      f.read(header, sizeof header);
      int32_t w, h;
      std::memcpy(&w, header + 18, 4);
      std::memcpy(&h, header + 22, 4);
      std::printf("  %-26s -> %s (%d x %d, %ju bytes)\n", jpg.filename().c_str(), bmp.c_str(), w, h,
                  static_cast<uintmax_t>(fs::file_size(bmp, ec)));
      ++written;
    } else {
      std::printf("  %-26s -> not converted (not a baseline picture this decoder reads)\n", jpg.filename().c_str());
    }
  }
  std::printf("ConvertJpgToBitmap wrote %d of %zu bundled JPEG pictures\n", written, pictures.size());
  // Succeeds when at least one picture converted, so an empty folder counts as a failure.
  return written > 0 ? 0 : 1;
}

// Decodes every bundled camera frame (data/camera/NAME.qjpg with its stream format NAME.fmt) to a
// .bmp file in demo-out/, through the manager and DriverProc as a video application would.
int DecodeBundledCameraFrames(const char* libPath) {
  const fs::path in = fs::path(NORVEX_SOURCE_DIR) / "data" / "camera";
  const fs::path out = fs::absolute("demo-out");
  std::error_code ec;
  fs::create_directories(out, ec);
  std::vector<fs::path> frames;
  for (const auto& entry : fs::directory_iterator(in, ec)) {
    if (entry.path().extension() == ".qjpg") frames.push_back(entry.path());
  }
  std::sort(frames.begin(), frames.end());
  // The manager gets the library path rather than the dlopen handle, and reaches DriverProc
  // itself. It is opened once as a QJPG decompressor for all frames.
  HIC hic = ICOpenDriver(libPath, MakeFourCC('v', 'i', 'd', 'c'), MakeFourCC('Q', 'J', 'P', 'G'), ICMODE_DECOMPRESS);
  if (hic == nullptr) {
    std::fprintf(stderr, "the video compression manager cannot open %s\n", libPath);
    return 1;
  }
  int written = 0;
  for (const fs::path& framePath : frames) {
    std::vector<uint8_t> fmt, frame;
    BITMAPINFOHEADER input{};
    // A frame NAME.qjpg needs a NAME.fmt of exactly one BITMAPINFOHEADER. A missing, short or long
    // file skips the frame.
    if (!demo::ReadFile(fs::path(framePath).replace_extension(".fmt"), &fmt) || fmt.size() != sizeof input ||
        !demo::ReadFile(framePath, &frame)) {
      std::printf("  %-26s -> cannot read it or its stream format\n", framePath.filename().c_str());
      continue;
    }
    std::memcpy(&input, fmt.data(), sizeof input);
    // The stored format describes the stream, so the image size is set to this frame's byte count
    // before decoding.
    input.biSizeImage = static_cast<DWORD>(frame.size());
    BITMAPINFOHEADER output{};
    // GetFormat fills output with the decoded picture's format, and Begin must accept that pair.
    // Either refusal skips the frame.
    if (ICDecompressGetFormat(hic, &input, &output) != ICERR_OK ||
        ICDecompressBegin(hic, &input, &output) != ICERR_OK) {
      std::printf("  %-26s -> format refused\n", framePath.filename().c_str());
      continue;
    }
    // Sized from the biSizeImage that GetFormat reported.
    std::vector<uint8_t> pixels(output.biSizeImage);
    const LRESULT r = ICDecompress(hic, 0, &input, frame.data(), &output, pixels.data());
    // End follows every decode, successful or not, so the next frame starts with a fresh Begin.
    ICDecompressEnd(hic);
    const fs::path bmp = out / framePath.filename().replace_extension(".bmp");
    // WriteBitmap takes the pixels as rows of 3 bytes a pixel at the width and height GetFormat
    // gave.
    if (r != ICERR_OK || !demo::WriteBitmap(bmp, output.biWidth, output.biHeight, pixels.data())) {
      std::printf("  %-26s -> not decoded\n", framePath.filename().c_str());
      continue;
    }
    std::printf("  %-26s -> %s (%d x %d, frame mode %u)\n", framePath.filename().c_str(), bmp.c_str(), output.biWidth,
                output.biHeight, static_cast<unsigned>(input.biYPelsPerMeter & 0xFFFF));
    ++written;
  }
  ICClose(hic);
  std::printf("DriverProc decoded %d of %zu bundled camera frames\n", written, frames.size());
  // Unlike the JPEG step, every frame found must decode for the run to succeed.
  return written == static_cast<int>(frames.size()) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // An optional first argument replaces the built-in library path.
  const char* libPath = argc > 1 ? argv[1] : NORVEX_LIBRARY_PATH;
  // RTLD_NOW resolves every symbol at load, so unresolved references fail here rather than at the
  // first call.
  void* lib = dlopen(libPath, RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) {
    std::fprintf(stderr, "cannot load %s: %s\n", libPath, dlerror());
    return 1;
  }
  std::printf("loaded %s\n", libPath);
  int status = ConvertBundledJpegs(lib);
  // The handle is closed before the camera step, which loads the library again through the
  // manager.
  dlclose(lib);
  if (status != 0) return status;
  status = DecodeBundledCameraFrames(libPath);
  if (status != 0) return status;
  std::printf("Norvex is ready\n");
  return 0;
}
