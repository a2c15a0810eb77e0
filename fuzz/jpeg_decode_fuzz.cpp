// The JPEG memory decoder on fuzzed pictures, into an output buffer of exactly its capacity: the fast
// and the plain scan readers must give the same result and the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codec/color/jpeg_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1 << 20)) return 0;
  const int32_t mode = data[0] % 5;
  const std::vector<uint8_t> src(data + 1, data + size);
  const size_t capacity = size_t{256} * 256 * 3;
  std::vector<uint8_t> fast(capacity, 0x5C), plain(capacity, 0x5C);
  const int32_t a = norvex::DecodeJpgMemory(fast.data(), capacity, src.data(), int32_t(src.size()), mode, nullptr,
                                            norvex::JpgReader::kFast);
  const int32_t b = norvex::DecodeJpgMemory(plain.data(), capacity, src.data(), int32_t(src.size()), mode, nullptr,
                                            norvex::JpgReader::kPlain);
  if (a != b || fast != plain) std::abort();
  return 0;
}
