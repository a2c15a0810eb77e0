// Picture kernels (converters, frame copies, zooms, row flip) with fuzzed sizes against buffers of exactly
// the size their contract gives, and the fast row kernels and inverse DCT against their plain references.
#include <cstddef>
#include <cstdint>

#include "fuzz/support/kernels_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  norvex::fuzz::kernels::Run(data, size);
  return 0;
}
