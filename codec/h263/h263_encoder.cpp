// H263Open, H263Compress and H263Close: state, frames, input conversion and the two picture loops.
#include "codec/h263/h263_encoder.h"

#include <cstring>

#include "codec/core/color_tables.h"
#include "codec/h263/h263_bitstream.h"
#include "codec/h263/h263_dsp.h"
#include "codec/h263/h263_motion.h"
#include "codec/norvex.h"
#include "platform/memory/memory.h"

namespace norvex::h263 {

namespace {

constexpr DWORD kFourCCYV12 = MakeFourCC('Y', 'V', '1', '2');

// Zero-filled memory locked for the object's whole life.
void* AllocLockedMemory(size_t bytes) {
  // GMEM_ZEROINIT zero-fills the block, so every field and pixel not set later starts at 0. The
  // movable block stays locked so its pointer remains fixed until FreeLockedMemory.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, bytes);
  if (h == nullptr) return nullptr;
  void* p = GlobalLock(h);
  // If the lock fails, the handle is released and null is returned.
  if (p == nullptr) GlobalFree(h);
  return p;
}

void FreeLockedMemory(void* p) {
  if (p == nullptr) return;
  // Recovers the handle from the locked pointer so the block can be unlocked and freed.
  HGLOBAL h = GlobalHandle(p);
  GlobalUnlock(h);
  GlobalFree(h);
}

// Returns the first code from 1 to 6 whose width matches. The height is checked separately by
// InitEncoderFormat.
int32_t CodeOfWidth(int32_t width) {
  for (int32_t code = 1; code <= 6; ++code)
    if (kSourceFormats[code].width == width) return code;
  return 0;
}

void FreeEncoderState(H263EncoderState* s) {
  // Frames never allocated still have the zero base from the zero-filled state, and
  // FreeLockedMemory skips null. The state itself is freed last because it holds the frame
  // pointers.
  for (FramePlanes& f : s->frames) FreeLockedMemory(f.base);
  FreeLockedMemory(s);
}

bool InitEncoderFormat(H263EncoderState& s) {
  const int32_t code = CodeOfWidth(s.callerWidth);
  if (code == 0) return false;
  const int32_t W = kSourceFormats[code].width, H = kSourceFormats[code].height;
  const int32_t h = s.callerHeight;
  // The conversions take rows in pairs and the padding must make up the coded height exactly.
  if (h <= 0 || (h & 1) || h < H - 15 || h > H) return false;
  s.mbColumns = W / 16;
  s.mbRows = H / 16;
  s.width = W;
  s.height = H;
  s.chromaWidth = W / 2;
  s.chromaHeight = H / 2;
  s.lumaStride = W;
  s.chromaStride = W / 2;
  s.ptype = kPtypeMarker + (code << kPtypeFormatShift);
  s.tr = 0;
  s.advancedPrediction = s.unrestrictedMv = 0;
  s.searchRange = 7;
  // 4:2:0 needs W × H × 3/2 bytes, plus 32 spare.
  const size_t frameBytes = static_cast<size_t>(W) * H * 3 / 2 + 32;
  for (FramePlanes& f : s.frames) {
    f.base = static_cast<uint8_t*>(AllocLockedMemory(frameBytes));
    if (f.base == nullptr) return false;
    f.y = f.base;
    f.cb = f.cb2 = f.base + W * H;
    // Cb starts at W × H and Cr at 5WH/4. The cb2 and cr2 pointers alias the same planes.
    f.cr = f.cr2 = f.base + W * H * 5 / 4;
  }
  for (int32_t r = 0; r < s.mbRows; ++r) {
    for (int32_t c = 0; c < s.mbColumns; ++c) {
      s.lumaOffset[r][c] = 16 * r * W + 16 * c;
      s.chromaOffset[r][c] = 8 * r * (W / 2) + 8 * c;
      // Example: with 10 columns, the macroblock at row 1, column 0 starts at 98 − 10 = 88.
      s.refresh[r][c] = 98 - (r * s.mbColumns + c);
    }
  }
  // Only the two input frames are set to grey 128. The reconstruction frames keep the zeros from
  // allocation.
  for (int i = 0; i < 2; ++i) std::memset(s.frames[i].base, 128, frameBytes - 32);
  s.currentInput = &s.frames[0];
  s.currentRecon = &s.frames[2];
  s.reference = &s.frames[3];
  return true;
}

void FillPadRows(const H263EncoderState& s, FramePlanes& frame) {
  // Pad rows sit at the top of each plane. padRows is even, so the chroma planes get exactly half
  // as many.
  std::memset(frame.y, 128, static_cast<size_t>(s.padRows) * s.width);
  std::memset(frame.cb, 128, static_cast<size_t>(s.padRows / 2) * s.chromaWidth);
  std::memset(frame.cr, 128, static_cast<size_t>(s.padRows / 2) * s.chromaWidth);
}

// The I420 input with its luma prefiltered on the way in (the pad rows of 128 filter to 128).
void CopyI420Prefiltered(H263EncoderState& s, const uint8_t* src, FramePlanes& frame) {
  const int32_t W = s.width, cw = s.chromaWidth, h = s.callerHeight;
  FillPadRows(s, frame);
  for (int32_t r = 0; r < h; ++r) {
    const uint8_t* in = src + static_cast<size_t>(r) * W;
    uint8_t* row = frame.y + static_cast<size_t>(s.padRows + r) * W;
    // prefilterRow writes only pixels 1 .. W − 2, so the two edge pixels are copied unfiltered.
    row[0] = in[0];
    row[W - 1] = in[W - 1];
    // The filter reads the caller's row and writes the frame row, so no separate copy of the
    // original is needed.
    H263Dsp.prefilterRow(in, row, W);
  }
  // The source is packed I420: W × h luma bytes, then cw × h/2 bytes of Cb, then the same of Cr.
  const size_t ySize = static_cast<size_t>(W) * h, cSize = static_cast<size_t>(cw) * (h / 2);
  std::memcpy(frame.cb + (s.padRows / 2) * cw, src + ySize, cSize);
  std::memcpy(frame.cr + (s.padRows / 2) * cw, src + ySize + cSize, cSize);
}

}  // namespace

void H263Rgb24ToI420(H263EncoderState& s, const uint8_t* bgr, FramePlanes& frame) {
  FillPadRows(s, frame);
  const ColorTableSet& t = ColorTables;
  const int32_t W = s.width, cw = s.chromaWidth, h = s.callerHeight;
  const size_t rowBytes = static_cast<size_t>(W) * 3;
  for (int32_t i = 0; i < h; i += 2) {
    // Picture row i is the source's row h - 1 - i in memory (bottom-up).
    const uint8_t* top = bgr + (h - 1 - i) * rowBytes;
    const uint8_t* low = top - rowBytes;
    uint8_t* y0 = frame.y + (s.padRows + i) * W;
    uint8_t* y1 = y0 + W;
    uint8_t* cb = frame.cb + (s.padRows + i) / 2 * cw;
    uint8_t* cr = frame.cr + (s.padRows + i) / 2 * cw;
    for (int32_t x = 0; x < W; x += 2) {
      const uint8_t* p[4] = {top + 3 * x, top + 3 * x + 3, low + 3 * x, low + 3 * x + 3};
      int32_t s4 = 0, b4 = 0, r4 = 0, q[4];
      for (int k = 0; k < 4; ++k) {
        // Each pixel's luma is computed in quarter units. q also feeds the chroma difference
        // below.
        q[k] = t.YFromR[p[k][2]] + t.YFromG[p[k][1]] + t.YFromB[p[k][0]];
        s4 += q[k];
        b4 += p[k][0];
        r4 += p[k][2];
      }
      y0[x] = t.QuarterToByte[q[0]];
      y0[x + 1] = t.QuarterToByte[q[1]];
      y1[x] = t.QuarterToByte[q[2]];
      y1[x + 1] = t.QuarterToByte[q[3]];
      // S is the mean of the four quarter-unit lumas, and b4 is four times the mean blue. b4 − S
      // is therefore in quarter units, and +1024 biases it, so a difference of 0 reads entry 1024.
      const int32_t S = s4 >> 2;
      cb[x / 2] = t.CbFromBY[b4 - S + 1024];
      cr[x / 2] = t.CrFromRY[r4 - S + 1024];
    }
  }
}

void H263Yuy2ToI420(H263EncoderState& s, const uint8_t* yuy2, FramePlanes& frame) {
  FillPadRows(s, frame);
  const int32_t W = s.width, cw = s.chromaWidth, h = s.callerHeight;
  const size_t rowBytes = static_cast<size_t>(W) * 2;
  for (int32_t i = 0; i < h; i += 2) {
    // YUY2 is top-down, with bytes Y0 U Y1 V per pixel pair. Chroma is averaged over the two rows,
    // rounding down: 100 and 101 give 100.
    const uint8_t* a = yuy2 + i * rowBytes;
    const uint8_t* b = a + rowBytes;
    uint8_t* y0 = frame.y + (s.padRows + i) * W;
    uint8_t* y1 = y0 + W;
    uint8_t* cb = frame.cb + (s.padRows + i) / 2 * cw;
    uint8_t* cr = frame.cr + (s.padRows + i) / 2 * cw;
    for (int32_t x = 0; x < W; x += 2) {
      y0[x] = a[2 * x];
      y0[x + 1] = a[2 * x + 2];
      y1[x] = b[2 * x];
      y1[x + 1] = b[2 * x + 2];
      cb[x / 2] = static_cast<uint8_t>((a[2 * x + 1] + b[2 * x + 1]) >> 1);
      cr[x / 2] = static_cast<uint8_t>((a[2 * x + 3] + b[2 * x + 3]) >> 1);
    }
  }
}

void PrefilterLuma(uint8_t* y, int32_t width, int32_t height) {
  uint8_t original[kMaxMbColumns * 16];  // the unfiltered row
  // The buffer holds kMaxMbColumns × 16 bytes. Any wider row is left unfiltered.
  if (width > static_cast<int32_t>(sizeof original)) return;
  for (int32_t r = 0; r < height; ++r) {
    uint8_t* row = y + static_cast<size_t>(r) * width;
    // The filter reads the unfiltered copy, so already-filtered neighbours never feed into the
    // next pixel.
    std::memcpy(original, row, static_cast<size_t>(width));
    H263Dsp.prefilterRow(original, row, width);
  }
}

void EncodeIntraPicture(H263EncoderState& s) {
  WritePictureHeader(s);
  // Each macroblock's blocks are coded into s.codes first because its header carries the
  // coded-block pattern. The header is written before the code list.
  for (s.mbY = 0; s.mbY < s.mbRows; ++s.mbY) {
    s.mbRowCurrent = s.mbY;
    for (s.mbX = 0; s.mbX < s.mbColumns; ++s.mbX) {
      CurrentRecord(s).type = kMbIntra;
      s.codeCount = 0;
      int32_t cbpc = 0, cbpy = 0;
      CodeIntraMacroblockBlocks(s, &cbpc, &cbpy);
      WriteIntraMacroblockHeader(s, cbpc, cbpy);
      WriteCodeList(s.writer, s.codes, s.codeCount);
    }
  }
  // An intra picture restarts the count at 1.
  s.picturesCoded = 1;
}

void EncodeInterPicture(H263EncoderState& s) {
  s.ptype |= kPtypeInter;
  WritePictureHeader(s);
  // The threshold follows from this picture's quantiser.
  s.skipThreshold = SkipThreshold(s.pquant);
  // SearchMotion fills this buffer for each macroblock, and EncodeInterMacroblock codes against
  // it.
  alignas(16) uint8_t prediction[kPredictionBytes];
  for (s.mbY = 0; s.mbY < s.mbRows; ++s.mbY) {
    s.mbRowCurrent = s.mbY;
    for (s.mbX = 0; s.mbX < s.mbColumns; ++s.mbX) {
      int32_t decision = 0;
      SearchMotion(s, &decision, prediction);
      EncodeInterMacroblock(s, decision, prediction);
    }
  }
  ++s.picturesCoded;
}

// The returned block holds Y, then Cb at W × H, then Cr at 5WH/4.
const uint8_t* H263EncoderReconstruction(const H263EncoderState& s) { return s.currentRecon->base; }

}  // namespace norvex::h263

using norvex::h263::H263EncoderState;

extern "C" {

intptr_t NORVEX_API H263Open(const BITMAPINFOHEADER* header) {
  using namespace norvex::h263;
  // This runs before any argument check, even for a null header.
  SelectSad16Routine();
  if (header == nullptr) return kH263OpenFailed;
  // The state is zero-filled, so forceIntra, reconIndex and picturesCoded all start at 0.
  auto* s = static_cast<H263EncoderState*>(AllocLockedMemory(sizeof(H263EncoderState)));
  if (s == nullptr) return kH263OpenFailed;
  s->inputToggle = 0;
  s->trCounter = 0;
  s->callerWidth = header->biWidth;
  s->callerHeight = header->biHeight;
  s->compression = header->biCompression;
  // BI_RGB is accepted only at 24 bits per pixel.
  const bool layoutOk = (s->compression == BI_RGB && header->biBitCount == 24) || s->compression == kFourCCI420 ||
                        s->compression == kFourCCYUY2 || s->compression == kFourCCYV12;
  if (!layoutOk) {
    FreeEncoderState(s);
    return kH263OpenBadLayout;
  }
  if (!InitEncoderFormat(*s)) {
    FreeEncoderState(s);
    return kH263OpenFailed;
  }
  s->paddedHeight = s->height;
  // Example: a caller height of 120 in a 128-row format leaves 8 grey pad rows on top.
  s->padRows = s->height - s->callerHeight;
  s->pictureBytesY = s->width * s->callerHeight;
  s->padBytesY = s->padRows * s->width;
  return reinterpret_cast<intptr_t>(s);
}

int32_t NORVEX_API H263Compress(intptr_t encoder, int32_t intra, int32_t quantiser, uint8_t* output,
                                const uint8_t* input) {
  using namespace norvex::h263;
  // Rejects 0 and both failure codes from H263Open.
  if (encoder == 0 || encoder == kH263OpenBadLayout || encoder == kH263OpenFailed) return 0;
  H263EncoderState& s = *reinterpret_cast<H263EncoderState*>(encoder);
  // The writer is given kOutputCapacity (65,536) bytes of output before the other arguments are
  // checked.
  if (BitWriterInit(s.writer, output, kOutputCapacity) != 0) return 1;
  if (quantiser < 1 || quantiser > 31 || input == nullptr) return 0;
  // Input frames alternate on each picture whose input was converted.
  FramePlanes& frame = s.frames[s.inputToggle];
  if (s.compression == BI_RGB) {
    H263Rgb24ToI420(s, input, frame);
    // The pad rows of 128 pass through the filter unchanged.
    PrefilterLuma(frame.y, s.width, s.height);
  } else if (s.compression == kFourCCI420) {
    CopyI420Prefiltered(s, input, frame);
  } else if (s.compression == kFourCCYUY2) {
    H263Yuy2ToI420(s, input, frame);
    PrefilterLuma(frame.y, s.width, s.height);
  } else {
    return 0;
  }
  s.inputToggle ^= 1;
  s.pquant = s.quant = quantiser;
  s.currentInput = &frame;
  if (intra || s.forceIntra) {
    s.ptype &= ~kPtypeInter;
    // The first picture keeps TR 0, and later intra pictures advance it. TR wraps to 8 bits, so a
    // count of 256 gives 0.
    if (s.picturesCoded > 0) s.tr = ++s.trCounter & 0xFF;
    // An intra picture overwrites the current reconstruction slot without toggling it.
    s.currentRecon = &s.frames[2 + s.reconIndex];
    EncodeIntraPicture(s);
  } else {
    // Toggling makes the previous reconstruction the reference. With reconIndex going from 0 to 1,
    // frame 3 is written and frame 2 is predicted from.
    s.reconIndex ^= 1;
    s.currentRecon = &s.frames[2 + s.reconIndex];
    s.reference = &s.frames[2 + (s.reconIndex ^ 1)];
    s.tr = ++s.trCounter & 0xFF;
    EncodeInterPicture(s);
  }
  // The overflow flag is read before the flush.
  const bool overflow = s.writer.overflow != 0;
  const int32_t bytes = BitWriterFlush(s.writer);
  // A picture that did not fit is lost to the decoder: the next one must not predict from it.
  s.forceIntra = overflow ? 1 : 0;
  return overflow ? 0 : bytes;
}

int32_t NORVEX_API H263Close(intptr_t encoder) {
  using namespace norvex::h263;
  if (encoder == 0 || encoder == kH263OpenBadLayout || encoder == kH263OpenFailed) return 0;
  FreeEncoderState(reinterpret_cast<H263EncoderState*>(encoder));
  return 0;
}

}  // extern "C"
