// Picture kernels with fuzzed sizes against buffers of exactly the size their contract gives.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

#include "codec/color/color_tables.h"

namespace {

struct Reader {
  const uint8_t* p;
  size_t n;
  int32_t Small(int32_t lo, int32_t hi) {  // a value in lo..hi taken from the next two bytes
    uint32_t v = 0;
    for (int i = 0; i < 2 && n > 0; ++i, ++p, --n) v = v << 8 | *p;
    return lo + static_cast<int32_t>(v % static_cast<uint32_t>(hi - lo + 1));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  const int32_t width = in.Small(-4, 64);
  const int32_t height = in.Small(-4, 64);
  const int32_t bpp = in.Small(-1, 4);
  const size_t bytes = width > 0 && height > 0 && bpp > 0 ? size_t(width) * height * bpp : 0;
  std::vector<uint8_t> picture(in.p, in.p + std::min(in.n, bytes));
  picture.resize(bytes);
  norvex::FlipImageRows(picture.empty() ? nullptr : picture.data(), width, height, bpp);
  return 0;
}
