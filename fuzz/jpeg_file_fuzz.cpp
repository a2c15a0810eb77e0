// The file decoder behind JPEGToYUV and ConvertJpgToBitmap, on the input written to a file: the planes go
// into a block of exactly the size the probe answered, and the bitmap file is checked against its header.
#include <cstddef>
#include <cstdint>

#include "fuzz/support/jpeg_file_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  norvex::fuzz::jpeg_file::Run(data, size);
  return 0;
}
