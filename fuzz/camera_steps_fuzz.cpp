// Camera pipeline steps with fuzzed sizes and settings against buffers of exactly the size each step's
// contract gives, and every fast form against its plain form.
#include <cstddef>
#include <cstdint>

#include "fuzz/support/camera_steps_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  norvex::fuzz::camera_steps::Run(data, size);
  return 0;
}
