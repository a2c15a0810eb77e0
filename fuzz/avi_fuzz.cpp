// The AVI file layer and ExtractBitmapFromAviFile on a file made of the input.
#include <cstddef>
#include <cstdint>

#include "fuzz/support/avi_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  norvex::fuzz::avi::Run(data, size);
  return 0;
}
