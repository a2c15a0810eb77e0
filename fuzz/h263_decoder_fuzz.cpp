// See fuzz/support/h263_decoder_input.h.
#include <cstddef>
#include <cstdint>

#include "fuzz/support/h263_decoder_input.h"

// libFuzzer calls this once per generated input, handing the whole buffer to h263_decoder::Run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  norvex::fuzz::h263_decoder::Run(data, size);
  // libFuzzer expects zero here; other return values are reserved.
  return 0;
}
