// MJpgDecode_Internal on a picture held in a block of exactly its size, into an output block of exactly the
// size the caller must give it for the picture and mode; the plain bit reader must give the same result.
// The first byte chooses the output mode, the rest is the picture.
#include <cstddef>
#include <cstdint>

#include "fuzz/support/mjpg_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  norvex::fuzz::mjpg::Run(data, size);
  return 0;
}
