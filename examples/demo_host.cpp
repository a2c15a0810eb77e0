// Demo host: loads the codec library the way a capture application does and shows that it is ready.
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

namespace {

// Converts every bundled JPEG picture to a .bmp file in demo-out/ with ConvertJpgToBitmap.
int ConvertBundledJpegs(void* lib) {
  using Convert = int32_t (*)(const char*, const char*);
  auto convert = reinterpret_cast<Convert>(dlsym(lib, "ConvertJpgToBitmap"));
  if (convert == nullptr) {
    std::fprintf(stderr, "ConvertJpgToBitmap is not exported\n");
    return 1;
  }
  namespace fs = std::filesystem;
  const fs::path in = fs::path(NORVEX_SOURCE_DIR) / "data" / "jpeg";
  const fs::path out = fs::absolute("demo-out");
  std::error_code ec;
  fs::create_directories(out, ec);
  std::vector<fs::path> pictures;
  for (const auto& entry : fs::directory_iterator(in, ec)) {
    if (entry.path().extension() == ".jpg") pictures.push_back(entry.path());
  }
  std::sort(pictures.begin(), pictures.end());
  int written = 0;
  for (const fs::path& jpg : pictures) {
    const fs::path bmp = out / jpg.filename().replace_extension(".bmp");
    if (convert(jpg.c_str(), bmp.c_str()) == 1) {
      std::ifstream f(bmp, std::ios::binary);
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
  return written > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const char* libPath = argc > 1 ? argv[1] : NORVEX_LIBRARY_PATH;
  void* lib = dlopen(libPath, RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) {
    std::fprintf(stderr, "cannot load %s: %s\n", libPath, dlerror());
    return 1;
  }
  std::printf("loaded %s\n", libPath);
  int status = ConvertBundledJpegs(lib);
  dlclose(lib);
  if (status != 0) return status;
  std::printf("Norvex is ready\n");
  return 0;
}
