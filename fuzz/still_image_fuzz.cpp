// Camera still pictures through ConvertToRgb24C, ConvertToRgb24C_TestVersion and ConvertToPolaroid:
// export, request and parameters from the front of the input, the source from the rest, held at
// exactly its size, into outputs of exactly the size the caller must give; two calls must agree.
#include <cstddef>
#include <cstdint>

#include "fuzz/support/still_image_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  norvex::fuzz::still_image::Run(data, size);
  return 0;
}
