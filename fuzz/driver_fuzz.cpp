// DriverProc through the manager layer: scripts of driver messages with fuzzed headers, state records and
// frames. Every frame and record lies in a block of exactly its size, and every decompression writes into
// an output block of exactly the size of the output format that was begun.
#include <cstddef>
#include <cstdint>

#include "fuzz/support/driver_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  norvex::fuzz::driver::Run(data, size);
  return 0;
}
