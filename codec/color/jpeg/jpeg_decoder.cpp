/*
 * Decodes a baseline JPEG from a file or a memory block, or probes a file for its buffer size, all
 * through one marker loop. Each entry sets up the shared JpgInput, loads the first byte into the
 * bit buffer and runs RunMarkers. RunMarkers dispatches segments to handlers that fill a
 * JpgDecodeState owned by a DecodeScope. A frame header fixes the MCU grid, checks the output
 * against the caller's capacity and allocates the planes. Scans then fill the planes, and EOI or a
 * restart marker calls Finish, which clears unstored MCUs, packs the planes to the rounded size
 * and converts them into the caller's buffer.
 */
#include "codec/color/jpeg/jpeg_decoder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "codec/color/convert/planar_convert.h"
#include "codec/color/jpeg/jpeg_markers.h"
#include "codec/color/jpeg/jpeg_scan.h"
#include "codec/norvex.h"

namespace norvex {

// Shared by every decode in the process; DecodeScope resets its cursor, end and file whenever an
// entry returns.
JpgInputState JpgInput;

namespace {

// kProbe reads headers only and answers at the first frame header; kFile and kMemory decode in
// full but differ in Huffman tables and output modes.
enum class Entry { kProbe, kFile, kMemory };

// Owns what a decode takes: the plane buffer and the open file.
struct DecodeScope {
  // Value-initialised: width and height start at zero, which Finish takes as no frame seen, and
  // ownTables starts false.
  JpgDecodeState state{};
  // Runs on every return of an entry, early errors included.
  ~DecodeScope() {
    std::free(state.planeBuffer);
    if (JpgInput.file != nullptr) std::fclose(JpgInput.file);
    JpgInput.file = nullptr;
    JpgInput.cursor = JpgInput.end = nullptr;
  }
};

// The file stays in JpgInput even when its first read yields nothing, so the scope still closes
// it.
int32_t OpenFile(const char* path) {
  JpgInput.file = nullptr;
  JpgInput.cursor = JpgInput.end = nullptr;
  FILE* f = path != nullptr ? std::fopen(path, "rb") : nullptr;
  if (f == nullptr) return kJpgCannotOpen;
  JpgInput.file = f;
  const size_t got = std::fread(JpgInput.buffer, 1, sizeof JpgInput.buffer, f);
  if (got == 0) return kJpgFileEnded;
  JpgInput.cursor = JpgInput.buffer;
  JpgInput.end = JpgInput.buffer + got;
  return kJpgOk;
}

// The first byte goes into the bit buffer as it is.
int32_t LoadFirstByte(JpgDecodeState* s) {
  uint32_t b;
  if (int32_t e = JpgNextByte(&b)) return e;
  s->bitBuffer = b;
  // A count of 8 lets the marker loop's first JpgTakeBits return this byte without reading
  // further.
  s->bitCount = 8;
  return kJpgOk;
}

// Multiple of 4: 13 and 16 give 16, 17 gives 20. bufW is a multiple of 8 at least the width, so
// the result never exceeds it.
uint32_t RoundedWidth(uint32_t w) { return (w + 3) & ~3u; }
// Even: 7 gives 8; bufH, a multiple of 8, bounds it likewise.
uint32_t RoundedHeight(uint32_t h) { return (h + 1) & ~1u; }

// The layout of the planes: the picture's kind, or 4:2:0 where the scan reduced the chroma.
int32_t PlaneKind(const JpgDecodeState* s) { return s->reducedChroma ? 0 : s->kind; }

// Moves the planes together so that their rows are exactly the output width (W x H picture).
void CompactPlanes(JpgDecodeState* s, uint32_t W, uint32_t H) {
  if (s->bufW == W && s->bufH == H) return;
  uint8_t* dst = s->planeBuffer;
  const uint32_t first = s->firstId;
  const int32_t kind = PlaneKind(s);
  for (uint32_t c = first; c < first + s->componentCount; ++c) {
    // Output plane size: chroma of kinds 0 and 1 is half width, of kind 0 half height.
    const bool chroma = c != first && (kind == 0 || kind == 1);
    const uint32_t w = chroma ? W / 2 : W;
    // Example, 4:2:0 at 100 x 50 in 112 x 64 buffers: luma 50 rows of 100, each chroma 25 rows of
    // 50. Rows only move toward the buffer start, possibly over their own source, hence memmove.
    const uint32_t h = chroma && kind == 0 ? H / 2 : H;
    const uint8_t* src = s->plane[c];
    for (uint32_t r = 0; r < h; ++r) {
      std::memmove(dst, src + size_t{r} * s->stride[c], w);
      dst += w;
    }
  }
}

// W is a multiple of 4, so each row of 3 W bytes is already 4-byte aligned and biSizeImage needs
// no padding: W 20 gives 60.
void FillBitmapHeader(BITMAPINFOHEADER* h, uint32_t W, uint32_t H) {
  h->biSize = 40;
  h->biWidth = static_cast<LONG>(W);
  h->biHeight = static_cast<LONG>(H);
  h->biPlanes = 1;
  h->biBitCount = 24;
  h->biCompression = BI_RGB;
  h->biSizeImage = 3 * W * H;
  h->biXPelsPerMeter = 1;
  h->biYPelsPerMeter = 1;
  h->biClrUsed = 0;
  h->biClrImportant = 0;
}

struct Output {
  uint8_t* dst;
  // Zero without a destination, so any picture with a non-empty output is refused.
  size_t capacity;
  int32_t mode;  // the file decoder's non-zero modes are raw
  BITMAPINFOHEADER* header;
  JpgPicture* picture;
};

uint64_t OutputBytes(Entry entry, const Output& out, int32_t kind, uint64_t W, uint64_t H) {
  // The file decoder writes raw planes for every non-zero mode, so its size check matches what
  // Finish writes.
  const int32_t mode = entry == Entry::kFile && out.mode != 0 ? kJpgOutRaw : out.mode;
  return JpgOutputSize(kind, mode, W, H);
}

// Zeroes the planes' bytes of the MCUs that no scan stored (a scan that ended at a restart point, or
// none), as if the planes had been cleared when allocated.
void ClearUnstoredMcus(JpgDecodeState* s) {
  const uint32_t total = s->mcuRows * s->mcuCols;
  if (s->planeBuffer == nullptr || s->mcusStored >= total) return;
  // Example: 5 MCU columns and 7 stored give row 1, column 2; that MCU row is cleared from column
  // 2 on, then every MCU row below in full.
  const uint32_t row = s->mcusStored / s->mcuCols, col = s->mcusStored % s->mcuCols;
  for (uint32_t c = s->firstId; c < s->firstId + s->componentCount; ++c) {
    // A reduced chroma block (one an MCU) is 8 x 4 of 4:2:2, 4 x 4 of 4:4:4.
    const bool reduced = s->reducedChroma && c != s->firstId;
    // Bytes past col * w are the rest of a row, since stride is w times mcuCols: 8 * hFactor *
    // mcuCols, or bufW / 2 for reduced chroma.
    const size_t w = reduced ? (s->kind == 1 ? 8 : 4) : size_t{8} * s->hFactor[c];
    const size_t h = reduced ? 4 : size_t{8} * s->vFactor[c], stride = s->stride[c];
    uint8_t* rows = s->plane[c] + row * h * stride;
    for (size_t r = 0; r < h; ++r) std::memset(rows + r * stride + col * w, 0, stride - col * w);
    std::memset(rows + h * stride, 0, (s->mcuRows - row - 1) * h * stride);
  }
}

// EOI or a restart marker in the marker loop: trim the planes and deliver them.
int32_t Finish(JpgDecodeState* s, Entry entry, const Output& out) {
  const uint32_t W = RoundedWidth(s->width), H = RoundedHeight(s->height);
  s->width = W;
  s->height = H;
  // No frame header came before EOI or the restart marker: nothing is written and the picture
  // reports 0 x 0, kind 0.
  const bool empty = W == 0 || H == 0;
  if (!empty && OutputBytes(entry, out, s->kind, W, H) > out.capacity) return kJpgOutputTooSmall;
  const int32_t kind = empty ? 0 : s->kind;
  if (!empty) {
    ClearUnstoredMcus(s);
    CompactPlanes(s, W, H);
    const uint8_t* planes = s->planeBuffer;
    const int32_t w = static_cast<int32_t>(W), h = static_cast<int32_t>(H);
    const int32_t planeKind = PlaneKind(s);
    const size_t raw = JpgOutputSize(planeKind, kJpgOutRaw, W, H);
    const int32_t mode = entry == Entry::kFile && out.mode != 0 ? kJpgOutRaw : out.mode;
    switch (mode) {
      // reducedChroma is only set for memory I420 output, so the BGR24 and YUY2 converters always
      // see the frame's own layout.
      case kJpgOutBGR24:
        kToBGR24ByKind[kind](out.dst, planes, w, h);
        break;
      case kJpgOutI420:
        if (kToI420ByKind[planeKind] != nullptr) {
          kToI420ByKind[planeKind](out.dst, planes, w, h);
        } else {
          std::memcpy(out.dst, planes, raw);
        }
        break;
      case kJpgOutYuy2:
        kToYuy2ByKind[kind](out.dst, planes, w, h);
        break;
      case kJpgOutRaw:
        std::memcpy(out.dst, planes, raw);
        break;
      // JpgOutputSize gives such modes 0, so the capacity checks pass and nothing is written.
      default:
        break;
    }
  }
  if (entry == Entry::kFile && out.header != nullptr) {
    if (out.mode == 0) {
      FillBitmapHeader(out.header, W, H);
    } else {
      out.header->biWidth = static_cast<LONG>(W);
      out.header->biHeight = static_cast<LONG>(H);
      out.header->biCompression = static_cast<DWORD>(kind);
    }
  }
  if (out.picture != nullptr) *out.picture = {static_cast<int32_t>(W), static_cast<int32_t>(H), kind, s->plainBlocks};
  return kJpgOk;
}

// The marker loop. For the probe the result is its answer.
int32_t RunMarkers(JpgDecodeState* s, Entry entry, const Output& out) {
  for (;;) {
    // Search for FF, through the bit reader.
    JpgAlignBits(s);
    uint32_t b;
    do {
      // Bytes pass through JpgFillBits: a stuffed FF 00 arrives as one FF, and a marker's FF and
      // code both land in the bit buffer.
      if (int32_t e = JpgTakeBits(s, 8, &b)) return e;
    } while (b != kMarkerPrefix);
    bool codeNext;
    // kJpgMarkerNext means the handler consumed the FF itself, so the code is read without
    // searching.
    do {
      codeNext = false;
      uint32_t code;
      if (int32_t e = JpgTakeBits(s, 8, &code)) return e;
      int32_t e = kJpgOk;
      if (code == kMarkerSOF0) {
        e = ParseJpgFrameHeader(s);
        // ParseJpgFrameHeader refuses frames where 3 * bufW * bufH exceeds INT32_MAX, so this
        // value fits the result.
        if (e == kJpgOk && entry == Entry::kProbe) return static_cast<int32_t>(3 * s->bufW * s->bufH);
        // Checked before allocation, so a refused picture writes nothing yet still reports its
        // rounded size.
        if (e == kJpgOk &&
            OutputBytes(entry, out, s->kind, RoundedWidth(s->width), RoundedHeight(s->height)) > out.capacity) {
          e = kJpgOutputTooSmall;
          if (out.picture != nullptr) {
            *out.picture = {static_cast<int32_t>(RoundedWidth(s->width)),
                            static_cast<int32_t>(RoundedHeight(s->height)), s->kind, 0};
          }
        }
        if (e == kJpgOk) e = JpgAllocatePlanes(s, entry == Entry::kMemory && out.mode == kJpgOutI420 && s->bulkFill);
      } else if (code == kMarkerDHT) {
        if (entry == Entry::kMemory) {
          // A picture's own tables replace the standard ones they redefine.
          if (!s->ownTables) {
            for (int i = 0; i < 4; ++i) {
              s->huff[i] = StdJpgHuffmanTables[i];
              s->maxCodeLength[i] = static_cast<uint16_t>(StdJpgHuffmanLongest[i]);
            }
            // Also makes SOS decode with DecodeJpgScan instead of the default-table scan.
            s->ownTables = true;
          }
          e = ParseJpgHuffmanTables(s);
        } else {
          e = entry == Entry::kFile ? ParseJpgHuffmanTables(s) : SkipJpgSegment(s);
        }
      } else if (code == kMarkerSOI) {
      } else if ((code >= kMarkerRST0 && code <= kMarkerRST7) || code == kMarkerEOI) {
        // A restart marker met here, outside a scan, ends the picture as EOI does; the probe
        // answers 0 only when no frame header came first.
        return entry == Entry::kProbe ? 0 : Finish(s, entry, out);
      } else if (code == kMarkerSOS) {
        if (entry == Entry::kProbe) {
          e = SkipJpgSegment(s);
        } else {
          e = entry == Entry::kFile || s->ownTables ? DecodeJpgScan(s) : DecodeJpgScanDefaultTables(s);
        }
      } else if (code == kMarkerDQT) {
        e = entry == Entry::kProbe ? SkipJpgSegment(s) : ParseJpgQuantTables(s);
      } else if (code == kMarkerDRI) {
        e = ParseJpgRestartInterval(s);
      } else if ((code >= kMarkerAPP0 && code <= kMarkerAPP15) || code == kMarkerCOM) {
        e = SkipJpgSegment(s);
      } else {
        // Any other code, such as another frame type, ends the decode.
        return kJpgBadMarker;
      }
      if (e == kJpgMarkerNext) {
        codeNext = true;
      } else if (e != kJpgOk) {
        return e;
      }
    } while (codeNext);
  }
}

}  // namespace

uint64_t JpgOutputSize(int32_t kind, int32_t mode, uint64_t width, uint64_t height) {
  const uint64_t px = width * height;
  switch (mode) {
    case kJpgOutBGR24:
      return 3 * px;
    case kJpgOutI420:
      return 3 * px / 2;
    case kJpgOutYuy2:
      return 2 * px;
    case kJpgOutRaw:
      switch (kind) {
        case 0:
          return 3 * px / 2;
        case 1:
          return 2 * px;
        case 2:
          return 3 * px;
        case 3:
          return px;
        default:
          return 0;
      }
    default:
      return 0;
  }
}

int32_t DecodeJpgMemory(uint8_t* dst, size_t dstCapacity, const uint8_t* src, int32_t srcLen, int32_t mode,
                        JpgPicture* picture, JpgReader reader) {
  if (src == nullptr || srcLen <= 0) return kJpgInputEnded;
  DecodeScope scope;
  JpgDecodeState* s = &scope.state;
  // With no file, reading past src + srcLen gives kJpgInputEnded instead of a refill.
  JpgInput.file = nullptr;
  JpgInput.cursor = src;
  JpgInput.end = src + srcLen;
  s->bulkFill = reader == JpgReader::kFast;
  if (int32_t e = LoadFirstByte(s)) return e;
  // A null dst gives capacity 0: the frame check refuses a non-empty output after putting its size
  // into picture.
  return RunMarkers(s, Entry::kMemory, Output{dst, dst == nullptr ? 0 : dstCapacity, mode, nullptr, picture});
}

int32_t DecodeJpgFile(const char* path, BITMAPINFOHEADER* header, uint8_t* out, size_t outCapacity, int32_t mode,
                      JpgReader reader) {
  DecodeScope scope;
  JpgDecodeState* s = &scope.state;
  s->bulkFill = reader == JpgReader::kFast;
  if (int32_t e = OpenFile(path)) return e;
  if (int32_t e = LoadFirstByte(s)) return e;
  return RunMarkers(s, Entry::kFile, Output{out, out == nullptr ? 0 : outCapacity, mode, header, nullptr});
}

int32_t GetJpgFileBufferSize(const char* path) {
  DecodeScope scope;
  JpgDecodeState* s = &scope.state;
  if (int32_t e = OpenFile(path)) return e;
  if (int32_t e = LoadFirstByte(s)) return e;
  return RunMarkers(s, Entry::kProbe, Output{nullptr, 0, 0, nullptr, nullptr});
}

}  // namespace norvex

extern "C" int32_t NORVEX_API MJpgDecode_Internal(uint8_t* dst, const uint8_t* src, int32_t srcLen, int32_t mode) {
  // The published form trusts the caller to have sized dst for the picture.
  return norvex::DecodeJpgMemory(dst, SIZE_MAX, src, srcLen, mode);
}
