#include "codec/camera/driver/video_driver.h"

#include <cstring>
#include <new>

#include "codec/camera/decoder/frame_exports.h"
#include "codec/camera/driver/about_box.h"
#include "codec/norvex.h"
#include "platform/vfw/vfw.h"

namespace norvex {
namespace {

// Every frame goes out as bottom-up BGR24 at normal quality, with no overrides.
constexpr QJPGDecodeParams kDriverParams = {0, 0, 0, 0, 0, 0};

QJPGDecoder* OpenDecoder(const BITMAPINFOHEADER* in, const BITMAPINFOHEADER* /*out*/) { return QJPGOpen(in); }

void CloseDecoder(QJPGDecoder* decoder) { QJPGClose(decoder); }

// Decodes one frame; frameSize is the input's biSizeImage (0: not known).
int32_t DecodeToBGR24(QJPGDecoder* decoder, uint8_t* output, const uint8_t* input, uint32_t frameSize) {
  const size_t size = frameSize != 0 ? frameSize : kFrameSizeUnknown;
  return QJPGDecodeSized(decoder, input, size, output, &kDriverParams) == 0 ? 1 : 0;
}

void EndDecoding(CodecInstance* instance) {
  instance->state = 0;
  CloseDecoder(instance->decoder);
  instance->decoder = nullptr;
}

void PutWord(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

uint32_t GetWord(const uint8_t* p) {
  return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// Copies an ASCII string and its terminating zero; the characters after it are left alone.
template <size_t N>
void PutName(WCHAR (&dst)[N], const char* text) {
  size_t i = 0;
  for (; text[i] != '\0' && i + 1 < N; ++i) dst[i] = static_cast<WCHAR>(text[i]);
  dst[i] = 0;
}

LRESULT DrvOpen() {
  auto* instance = new (std::nothrow) CodecInstance{0, 0, nullptr};
  return reinterpret_cast<LRESULT>(instance);
}

LRESULT DrvClose(CodecInstance* instance) {
  if (instance != nullptr) {
    if (instance->state == 1) EndDecoding(instance);
    delete instance;
  }
  return 1;
}

}  // namespace

int64_t DibImageSize(const BITMAPINFOHEADER& h) { return (int64_t{h.biWidth} * h.biHeight * h.biBitCount + 7) / 8; }

LRESULT DecompressQuery(CodecInstance*, const BITMAPINFOHEADER* in, const BITMAPINFOHEADER* out) {
  if (in == nullptr || in->biCompression != kFourCCQJPG) return ICERR_BADFORMAT;
  if ((in->biWidth & 3) != 0 || (in->biHeight & 3) != 0) return ICERR_BADFORMAT;
  if (in->biWidth <= 0 || in->biHeight <= 0) return ICERR_BADFORMAT;
  if (3 * int64_t{in->biWidth} * in->biHeight > INT32_MAX) return ICERR_BADFORMAT;
  if (out == nullptr) return ICERR_OK;
  if (out->biCompression != BI_RGB || out->biBitCount != 24 || out->biWidth != in->biWidth ||
      out->biHeight != in->biHeight) {
    return ICERR_BADFORMAT;
  }
  return ICERR_OK;
}

LRESULT DecompressGetFormat(CodecInstance* instance, const BITMAPINFOHEADER* in, BITMAPINFOHEADER* out) {
  if (out == nullptr) return sizeof(BITMAPINFOHEADER);
  const LRESULT r = DecompressQuery(instance, in, nullptr);
  if (r != ICERR_OK) return r;
  std::memmove(out, in, sizeof(BITMAPINFOHEADER));
  out->biCompression = BI_RGB;
  out->biBitCount = 24;
  out->biSizeImage = static_cast<DWORD>(DibImageSize(*out));
  return ICERR_OK;
}

LRESULT DecompressBegin(CodecInstance* instance, const BITMAPINFOHEADER* in, BITMAPINFOHEADER* out) {
  const LRESULT r = DecompressQuery(instance, in, out);
  if (r != ICERR_OK) return r;
  if (out != nullptr && out->biSizeImage == 0) out->biSizeImage = static_cast<DWORD>(DibImageSize(*out));
  if (instance->state == 1) EndDecoding(instance);
  QJPGDecoder* decoder = OpenDecoder(in, out);
  if (decoder == nullptr) return ICERR_UNSUPPORTED;
  instance->decoder = decoder;
  instance->state = 1;
  return ICERR_OK;
}

LRESULT Decompress(CodecInstance* instance, const ICDECOMPRESS* icd) {
  if (icd == nullptr) return ICERR_BADPARAM;
  if (instance->state != 1) {
    const LRESULT r = DecompressBegin(instance, icd->lpbiInput, icd->lpbiOutput);
    if (r != ICERR_OK) return r;
  }
  // A frame that fails to decode is not reported; the output holds what was written.
  if (icd->lpInput != nullptr && icd->lpOutput != nullptr) {
    const uint32_t frameSize = icd->lpbiInput != nullptr ? icd->lpbiInput->biSizeImage : 0;
    DecodeToBGR24(instance->decoder, static_cast<uint8_t*>(icd->lpOutput), static_cast<const uint8_t*>(icd->lpInput),
                  frameSize);
  }
  return ICERR_OK;
}

LRESULT DecompressEnd(CodecInstance* instance) {
  if (instance->state != 1) return ICERR_UNSUPPORTED;
  EndDecoding(instance);
  return ICERR_OK;
}

LRESULT GetState(const CodecInstance* instance, void* buffer, uintptr_t size) {
  if (buffer == nullptr || size == 0) return kStateRecordSize;
  if (instance == nullptr || size < kStateRecordSize) return 0;
  auto* p = static_cast<uint8_t*>(buffer);
  PutWord(p, instance->state);
  PutWord(p + 4, instance->reserved);
  PutWord(p + 8, 0);  // the decoder is the instance's own and never leaves it
  return kStateRecordSize;
}

LRESULT SetState(CodecInstance* instance, const void* buffer, uintptr_t size) {
  if (instance == nullptr) return 0;
  if (buffer == nullptr || size == 0) {
    if (instance->state == 1) EndDecoding(instance);
    instance->reserved = 0;
    return kStateRecordSize;
  }
  if (size < kStateRecordSize) return 0;
  instance->reserved = GetWord(static_cast<const uint8_t*>(buffer) + 4);
  return kStateRecordSize;
}

LRESULT GetInfo(ICINFO* info, uintptr_t size) {
  if (info == nullptr) return sizeof(ICINFO);
  if (size < sizeof(ICINFO)) return 0;
  info->dwSize = sizeof(ICINFO);
  info->fccType = MakeFourCC('v', 'i', 'd', 'c');
  info->fccHandler = kFourCCQJPG;
  info->dwFlags = 0;
  info->dwVersion = 0x0104;
  info->dwVersionICM = ICVERSION;
  PutName(info->szName, "QV_QJPG");
  PutName(info->szDescription, "Quorvan QJPG to RGB24 converter");
  return sizeof(ICINFO);
}

}  // namespace norvex

using norvex::CodecInstance;

extern "C" LRESULT NORVEX_API DriverProc(DWORD_PTR dwDriverId, HDRVR hDriver, UINT uMsg, LPARAM lParam1,
                                         LPARAM lParam2) {
  auto* instance = reinterpret_cast<CodecInstance*>(dwDriverId);
  auto* in = reinterpret_cast<const BITMAPINFOHEADER*>(lParam1);
  auto* out = reinterpret_cast<BITMAPINFOHEADER*>(lParam2);
  switch (uMsg) {
    case DRV_LOAD:
    case DRV_ENABLE:
    case DRV_DISABLE:
    case DRV_FREE:
    case DRV_INSTALL:
    case DRV_REMOVE:
      return 1;
    case DRV_OPEN:
      return norvex::DrvOpen();
    case DRV_CLOSE:
      return norvex::DrvClose(instance);
    case DRV_CONFIGURE:
      return norvex::ShowAbout(reinterpret_cast<HWND>(lParam1));
    case DRV_QUERYCONFIGURE:
      return 1;  // the About box serves as the configuration
    case ICM_GETSTATE:
      return norvex::GetState(instance, reinterpret_cast<void*>(lParam1), static_cast<uintptr_t>(lParam2));
    case ICM_SETSTATE:
      return norvex::SetState(instance, reinterpret_cast<const void*>(lParam1), static_cast<uintptr_t>(lParam2));
    case ICM_GETINFO:
      return norvex::GetInfo(reinterpret_cast<ICINFO*>(lParam1), static_cast<uintptr_t>(lParam2));
    case ICM_CONFIGURE:
      return lParam1 == -1 ? ICERR_UNSUPPORTED : ICERR_OK;
    case ICM_ABOUT:
      return lParam1 == -1 ? ICERR_OK : norvex::ShowAbout(reinterpret_cast<HWND>(lParam1));
    default:
      break;
  }
  // Everything else is about a decompression of this instance.
  if (uMsg >= DRV_USER && instance == nullptr) return ICERR_UNSUPPORTED;
  switch (uMsg) {
    case ICM_DECOMPRESS_GET_FORMAT:
      return norvex::DecompressGetFormat(instance, in, out);
    case ICM_DECOMPRESS_QUERY:
      return norvex::DecompressQuery(instance, in, out);
    case ICM_DECOMPRESS_BEGIN:
      return norvex::DecompressBegin(instance, in, out);
    case ICM_DECOMPRESS:
      return norvex::Decompress(instance, reinterpret_cast<const ICDECOMPRESS*>(lParam1));
    case ICM_DECOMPRESS_END:
      return norvex::DecompressEnd(instance);
    default:
      break;
  }
  if (uMsg < DRV_USER) return DefDriverProc(dwDriverId, hDriver, uMsg, lParam1, lParam2);
  return ICERR_UNSUPPORTED;
}
