// The camera block decoders' fast members against their plain references (see the support header).
#include <cstddef>
#include <cstdint>

#include "fuzz/support/camera_blocks_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  norvex::fuzz::camera_blocks::Run(data, size);
  return 0;
}
