// JPEG_Encode's bounded entry on fuzzed formats, qualities, sizes and pictures held in exact blocks.
// Bytes: format, quality, a sign flag, width (2 bytes), height (2 bytes), then the picture.
#include <cstddef>
#include <cstdint>

#include "fuzz/support/jpeg_encode_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  norvex::fuzz::jpeg_encode::Run(data, size);
  return 0;
}
