/*
 * Opens an AVI file's first video stream and copies the head of its format into a
 * BITMAPINFOHEADER, then checks that picture against the size cap. It also allocates zero-filled
 * sample buffers and rewrites the header to describe a 24-bit picture once a frame has been
 * delivered.
 */
#include "codec/avi/avi_source.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace norvex {

// The stream is released before the file. Each release happens only if Open got that far, so an
// Open that fails part way is still cleaned up.
AviSource::~AviSource() {
  if (stream != nullptr) AVIStreamRelease(stream);
  if (file != nullptr) AVIFileRelease(file);
}

bool AviSource::Open(const char* path, BITMAPINFOHEADER* bmih) {
  if (AVIFileOpenA(&file, path, OF_SHARE_DENY_WRITE, nullptr) != AVIERR_OK) return false;
  if (AVIFileGetStream(file, &stream, streamtypeVIDEO, 0) != AVIERR_OK) return false;
  LONG size = 0;
  // The first read passes no buffer and only asks for the format's size. The second read fills a
  // buffer of exactly that size.
  if (AVIStreamReadFormat(stream, 0, nullptr, &size) != AVIERR_OK || size < 0) return false;
  AviBuffer format;
  if (!format.Allocate(static_cast<size_t>(size))) return false;
  if (AVIStreamReadFormat(stream, 0, format.data.get(), &size) != AVIERR_OK || size < 0) return false;
  // formatSize keeps the full length so that UsablePicture can refuse a format shorter than the
  // header.
  formatSize = static_cast<size_t>(size);
  std::memset(bmih, 0, sizeof *bmih);
  std::memcpy(bmih, format.data.get(), std::min<size_t>(static_cast<size_t>(size), sizeof *bmih));
  return true;
}

bool UsablePicture(const AviSource& source, const BITMAPINFOHEADER& bmih) {
  if (source.formatSize < sizeof bmih) return false;
  if (bmih.biWidth <= 0 || bmih.biHeight <= 0) return false;
  // The product is taken in 64 bits so it cannot wrap. For example, 640x480 gives 921600, far
  // below the cap.
  return uint64_t(bmih.biWidth) * uint64_t(bmih.biHeight) * 3 <= kAviPictureCap;
}

bool AviBuffer::Allocate(size_t n) {
  // One byte at least, so that an empty sample still has a block behind it.
  data.reset(new (std::nothrow) uint8_t[n == 0 ? 1 : n]());
  // For n = 0 the block holds 1 byte but size still reports 0.
  size = data ? n : 0;
  return data != nullptr;
}

void DescribeDeliveredPicture(BITMAPINFOHEADER* bmih, bool keepSize) {
  const LONG w = bmih->biWidth, h = bmih->biHeight;
  // When keepSize is true the caller's biSize survives; otherwise it becomes 40.
  if (!keepSize) bmih->biSize = 40;
  bmih->biWidth = w;
  bmih->biHeight = h;
  bmih->biPlanes = 1;
  bmih->biBitCount = 24;
  bmih->biCompression = BI_RGB;
  // No row padding is counted, so 640x480 gives 921600.
  bmih->biSizeImage = static_cast<DWORD>(uint64_t(w) * uint64_t(h) * 3);
  bmih->biXPelsPerMeter = 1;
  bmih->biYPelsPerMeter = 1;
  bmih->biClrUsed = 0;
  bmih->biClrImportant = 0;
}

}  // namespace norvex
