// The library's internal H.263 decoder: one coded picture in, a bottom-up BGR24 picture out.
#pragma once

#include <cstddef>
#include <cstdint>

namespace norvex::h263 {

struct H263DecoderState;

// Results of H263DecDecodeToRgb.
enum H263DecStatus : int32_t {
  kH263DecOk = 0,              // a picture was decoded and written to out
  kH263DecNoPicture = 1,       // the data does not begin with a picture start code
  kH263DecUnsupported = 2,     // source format 0 or 7, PB-frames, arithmetic coding, advanced prediction
                               // or four vectors in a macroblock
  kH263DecCorrupt = 3,         // a quantiser of 0, bits that are no code or PTYPE fixed bits that are wrong
  kH263DecIncomplete = 4,      // the data ended, or a GOB number ended the picture, before its last row
  kH263DecNoMemory = 5,        // the frames of a new picture size could not be allocated
  kH263DecOutputTooSmall = 6,  // out holds fewer bytes than the picture needs
};

// Null when the state cannot be allocated.
H263DecoderState* H263DecOpen();
// Releases the state and its frames; 0.
int32_t H263DecClose(H263DecoderState* state);
// 1 when the first 22 bits of data (zeros past size) are a picture start code, else 0.
int32_t H263DecHasPictureStart(H263DecoderState* state, const uint8_t* data, size_t size);
// Decodes the picture at data (bits past size read as zeros) into out as bottom-up BGR24 rows of
// 3 W bytes: W x H x 3 bytes, or 160 x 120 x 3 = 57,600 (the picture without its top 8 rows) for
// 160 x 128. Anything but kH263DecOk leaves out untouched; only kH263DecOk and kH263DecIncomplete make
// the picture the reference of the next one. A null out decodes the picture without writing it.
int32_t H263DecDecodeToRgb(H263DecoderState* state, const uint8_t* data, size_t size, uint8_t* out, size_t outSize);
// Bytes H263DecDecodeToRgb writes for a picture of source format 1..6; 0 for other codes.
size_t H263DecRgbBytes(int32_t sourceFormat);

// The reference picture (the last one decoded) in I420 order, with its size; null before any picture.
const uint8_t* H263DecReferenceFrame(const H263DecoderState* state, int32_t* width, int32_t* height);

// BT.601 video-range tables in quarter units, rebuilt by every H263DecOpen.
struct H263DecColorTables {
  int32_t Yterm[256];
  int32_t RfromV[256];
  int32_t GfromU[256];
  int32_t GfromV[256];
  int32_t BfromU[256];
};
extern const H263DecColorTables& H263DecColors;

}  // namespace norvex::h263
