// ExtractBitmapFromAviFile: the first video stream's format, length and duration, and optionally one
// frame of it as a bottom-up BGR24 picture.
#include "codec/avi/avi_source.h"
#include "codec/avi/frame_readers.h"
#include "codec/norvex.h"

namespace {

// AVIFileInit for the whole call, AVIFileExit on every return.
struct AviLibrary {
  AviLibrary() { AVIFileInit(); }
  ~AviLibrary() { AVIFileExit(); }
};

}  // namespace

extern "C" int32_t NORVEX_API ExtractBitmapFromAviFile(const char* path, BITMAPINFOHEADER* bmih, void* pixels,
                                                       int32_t* frames, float* seconds) {
  using namespace norvex;
  if (path == nullptr || bmih == nullptr) return 0;
  AviLibrary library;
  {
    AviSource source;
    if (!source.Open(path, bmih)) return 0;
    const LONG length = AVIStreamLength(source.stream);
    if (frames != nullptr) *frames = length;
    if (seconds != nullptr) {
      const LONG ms = AVIStreamSampleToTime(source.stream, length);
      *seconds = ms < 0 ? 0.0f : static_cast<float>(ms * 0.001);
    }
  }
  if (pixels == nullptr) return 1;
  uint8_t* out = static_cast<uint8_t*>(pixels);
  const DWORD compression = bmih->biCompression;
  if (compression == kFourCCQJPG && ReadQjpgFrame(path, bmih, out)) return 1;
  if (compression == MakeFourCC('M', 'J', 'P', 'G') && ReadMjpgFrame(path, bmih, out)) return 1;
  if (ReadUncompressedFrame(path, bmih, out)) return 1;
  if (ReadH263Frame(path, bmih, out)) return 1;
  return 0;
}
