#include "codec/avi/frame_readers.h"

#include <algorithm>
#include <cstring>

#include "codec/avi/avi_source.h"
#include "codec/camera/decoder/frame_exports.h"
#include "codec/color/jpeg/jpeg_decoder.h"
#include "codec/h263/h263_decoder.h"
#include "codec/h263/h263_tables.h"
#include "codec/norvex.h"

namespace norvex {

namespace {

constexpr DWORD kI420 = MakeFourCC('I', '4', '2', '0');
constexpr DWORD kYV12 = MakeFourCC('Y', 'V', '1', '2');
constexpr DWORD kYUY2 = MakeFourCC('Y', 'U', 'Y', '2');
constexpr DWORD kUYVY = MakeFourCC('U', 'Y', 'V', 'Y');

// Frames of the JPEG readers hold more than this.
constexpr LONG kJpegSampleMin = 1024;

size_t PictureBytes(const BITMAPINFOHEADER& bmih) { return size_t(bmih.biWidth) * size_t(bmih.biHeight) * 3; }

struct QJPGHandle {
  QJPGDecoder* decoder;
  ~QJPGHandle() {
    if (decoder != nullptr) QJPGClose(decoder);
  }
};

struct H263Handle {
  h263::H263DecoderState* state;
  ~H263Handle() {
    if (state != nullptr) h263::H263DecClose(state);
  }
};

// The source format code of a picture header (PTYPE bits 6-8: bits 35-37 of the data, zeros past size).
int32_t H263SourceFormat(const uint8_t* data, size_t size) {
  uint64_t bits = 0;
  for (size_t i = 0; i < 5; ++i) bits = (bits << 8) | (i < size ? data[i] : 0);
  return static_cast<int32_t>((bits >> 2) & 7);
}

}  // namespace

bool ReadQjpgFrame(const char* path, BITMAPINFOHEADER* bmih, uint8_t* pixels) {
  AviSource source;
  if (!source.Open(path, bmih) || !UsablePicture(source, *bmih)) return false;
  AviBuffer sample;
  if (!ReadSecondQualifyingSample(
          source.stream, [](LONG n) { return n > kJpegSampleMin; }, &sample))
    return false;
  QJPGHandle handle{QJPGOpen(bmih)};
  if (handle.decoder == nullptr) return false;
  // Decoded aside first: a frame that fails part way leaves pixels as they were.
  AviBuffer picture;
  if (!picture.Allocate(PictureBytes(*bmih))) return false;
  const QJPGDecodeParams params{0, 0, 0, 0, 0, 0};
  if (QJPGDecodeSized(handle.decoder, sample.data.get(), sample.size, picture.data.get(), &params) != 0) return false;
  std::memcpy(pixels, picture.data.get(), picture.size);
  DescribeDeliveredPicture(bmih, false);
  return true;
}

bool ReadMjpgFrame(const char* path, BITMAPINFOHEADER* bmih, uint8_t* pixels) {
  AviSource source;
  if (!source.Open(path, bmih) || !UsablePicture(source, *bmih)) return false;
  AviBuffer sample;
  if (!ReadSecondQualifyingSample(
          source.stream, [](LONG n) { return n > kJpegSampleMin; }, &sample))
    return false;
  const int32_t length = static_cast<int32_t>(sample.size);
  // The picture's own size (W rounded up to 4, H to even) comes from its frame header.
  JpgPicture size{};
  if (DecodeJpgMemory(nullptr, 0, sample.data.get(), length, kJpgOutBGR24, &size) != kJpgOutputTooSmall) return false;
  const int32_t w = bmih->biWidth, h = bmih->biHeight;
  if (size.width < w || size.height < h) return false;
  const uint64_t bytes = JpgOutputSize(size.kind, kJpgOutBGR24, size.width, size.height);
  if (bytes > kAviPictureCap) return false;
  AviBuffer picture;
  if (!picture.Allocate(bytes)) return false;
  if (DecodeJpgMemory(picture.data.get(), picture.size, sample.data.get(), length, kJpgOutBGR24) != 0) return false;
  // Bottom-up rows: the picture's extra bottom rows come first, its extra columns at each row's end.
  const size_t row = size_t(w) * 3, stride = size_t(size.width) * 3;
  const uint8_t* src = picture.data.get() + size_t(size.height - h) * stride;
  for (int32_t y = 0; y < h; ++y) std::memcpy(pixels + size_t(y) * row, src + size_t(y) * stride, row);
  DescribeDeliveredPicture(bmih, false);
  return true;
}

bool ReadUncompressedFrame(const char* path, BITMAPINFOHEADER* bmih, uint8_t* pixels) {
  AviSource source;
  if (!source.Open(path, bmih) || !UsablePicture(source, *bmih)) return false;
  const int64_t w = bmih->biWidth, h = bmih->biHeight;
  const int64_t frame = int64_t{bmih->biBitCount} * w * h / 8;
  // What the layout needs, and the sizes its copy takes.
  int64_t need;
  bool fits;
  switch (bmih->biCompression) {
    case BI_RGB:
      need = 3 * w * h, fits = bmih->biBitCount == 24;
      break;
    case kI420:
    case kYV12:
      need = 3 * w * h / 2, fits = w % 2 == 0 && h % 2 == 0;
      break;
    case kYUY2:
    case kUYVY:
      need = 2 * w * h, fits = w % 2 == 0;
      break;
    default:
      return false;
  }
  if (!fits) return false;
  AviBuffer sample;
  const auto qualifies = [frame](LONG n) { return n == frame || n == frame + 4; };
  if (!ReadSecondQualifyingSample(source.stream, qualifies, &sample)) return false;
  if (int64_t(sample.size) < need) return false;
  const uint8_t* src = sample.data.get();
  const uint32_t uw = static_cast<uint32_t>(w), uh = static_cast<uint32_t>(h);
  switch (bmih->biCompression) {
    case BI_RGB: {
      // A DIB's rows are padded to 4 bytes: a sample of h padded rows is read at that stride.
      const size_t row = size_t(w) * 3, stride = (row + 3) & ~size_t{3};
      if (stride != row && sample.size == stride * size_t(h)) {
        for (size_t y = 0; y < size_t(h); ++y) std::memcpy(pixels + y * row, src + y * stride, row);
      } else {
        std::memcpy(pixels, src, size_t(need));
      }
      break;
    }
    case kI420:
      DDCopy_I420toRGB(pixels, src, uw, uh);
      break;
    case kYV12:
      DDCopy_YV12toRGB(pixels, src, uw, uh);
      break;
    case kYUY2:
      DDCopy_YUY2toRGB(pixels, src, uw, uh);
      break;
    case kUYVY:
      DDCopy_UYVYtoRGB(pixels, src, uw, uh);
      break;
  }
  DescribeDeliveredPicture(bmih, false);
  return true;
}

bool ReadH263Frame(const char* path, BITMAPINFOHEADER* bmih, uint8_t* pixels) {
  AviSource source;
  if (!source.Open(path, bmih) || !UsablePicture(source, *bmih)) return false;
  const int32_t w = bmih->biWidth, h = bmih->biHeight;
  // The first five samples (or all of a shorter stream) as one block, in a buffer of w x h x 3 bytes.
  const LONG count = std::min<LONG>(5, AVIStreamLength(source.stream));
  if (count <= 0) return false;
  AviBuffer block;
  if (!block.Allocate(PictureBytes(*bmih))) return false;
  LONG got = 0, samples = 0;
  if (AVIStreamRead(source.stream, 0, count, block.data.get(), static_cast<LONG>(block.size), &got, &samples) !=
      AVIERR_OK)
    return false;
  H263Handle decoder{h263::H263DecOpen()};
  if (decoder.state == nullptr) return false;
  const size_t bytes = static_cast<size_t>(got);
  if (!h263::H263DecHasPictureStart(decoder.state, block.data.get(), bytes)) return false;
  // The picture's size from its source format: its width must be the stream's, its rows at least the
  // stream's (the encoder puts padding rows on top, so the first h bottom-up rows are the picture).
  const int32_t format = H263SourceFormat(block.data.get(), bytes);
  const size_t outBytes = h263::H263DecRgbBytes(format);
  if (outBytes == 0 || h263::kSourceFormats[format].width != w) return false;
  const size_t row = size_t(w) * 3;
  if (outBytes / row < size_t(h)) return false;
  AviBuffer picture;
  if (!picture.Allocate(outBytes)) return false;
  if (h263::H263DecDecodeToRgb(decoder.state, block.data.get(), bytes, picture.data.get(), picture.size) !=
      h263::kH263DecOk)
    return false;
  std::memcpy(pixels, picture.data.get(), row * size_t(h));
  DescribeDeliveredPicture(bmih, true);
  return true;
}

}  // namespace norvex
