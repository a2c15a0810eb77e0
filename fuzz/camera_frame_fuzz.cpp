// Camera frames through the sized decode entry: the leading bytes choose the stream (size, open flags,
// mode, quant set) and the call (quality, overrides, output format), the rest is the frame, held in a
// block of exactly its size. The output block is exactly what the caller must provide.
#include <cstddef>
#include <cstdint>

#include "fuzz/support/camera_frame_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  norvex::fuzz::camera_frame::Run(data, size);
  return 0;
}
