// Public C interface of the Norvex codec library: every exported routine, under its published name.
#pragma once

#ifdef __cplusplus
#include <cstddef>
#include <cstdint>
#else
#include <stddef.h>
#include <stdint.h>
#endif

#include "platform/win32.h"

#ifdef __cplusplus
namespace norvex {
struct QJPGDecoder;
}
typedef norvex::QJPGDecoder QJPGDecoder;
#else
typedef struct QJPGDecoder QJPGDecoder;
#endif

// FourCC codes callers compare with: the camera stream's biCompression and the I420 and YUY2 output
// formats of QJPGDecodeParams (0 there asks for BGR24).
enum NORVEX_ENUM_TYPE(uint32_t) {
  kFourCCQJPG = 0x47504A51,  // "QJPG"
  kFourCCI420 = 0x30323449,  // "I420"
  kFourCCYUY2 = 0x32595559,  // "YUY2"
};

// Results of the JPEG decoder (MJpgDecode_Internal, and JPEGToYUV's size query): 0 on success, else one
// of these.
enum NORVEX_ENUM_TYPE(int32_t) {
  kJpgOk = 0,
  kJpgQuantPrecision = 1,   // a DQT table with 16-bit entries
  kJpgSamplePrecision = 2,  // frame precision not 8
  kJpgBadDc = 3,            // a block's DC difference cannot be decoded
  kJpgBadAc = 4,            // a block's AC coefficients cannot be decoded
  kJpgBadMarker = 5,        // a marker the decoder does not handle (or a segment length below 2)
  kJpgScanSs = 6,
  kJpgScanSe = 7,
  kJpgScanAhAl = 8,
  kJpgCannotOpen = 9,
  kJpgNoMemory = 10,  // no plane buffer, or a frame too large to address
  kJpgDriLength = 11,
  kJpgUnsupported = 12,     // unsupported sampling or a frame, table or scan outside the decoder's bounds
  kJpgOutputTooSmall = 14,  // the picture does not fit the caller's output buffer; nothing written
  kJpgFileEnded = 99,       // a file read delivered no bytes
  kJpgInputEnded = 999,     // memory input exhausted
};

// Per-frame request of QJPGDecode: words 2-5 are read only when their flag bit is set, so a caller
// with no overrides may pass the first two words alone.
typedef struct QJPGDecodeParams {
  uint32_t outputFormat;  // 0 BGR24 bottom-up, "I420", "YUY2" (frame modes 6-8)
  uint32_t flags;         // kQJPG... bits below
  uint32_t autoLevelThreshold;
  uint32_t colorEnhance;
  uint32_t toneLevel;
  uint32_t coringGain;
} QJPGDecodeParams;
#ifdef __cplusplus
static_assert(sizeof(QJPGDecodeParams) == 24);
static_assert(offsetof(QJPGDecodeParams, toneLevel) == 16);
#endif

// Bits of QJPGDecodeParams.flags.
enum NORVEX_ENUM_TYPE(uint32_t) {
  kQJPGHighQuality = 0x1,
  kQJPGUseAutoLevelThreshold = 0x2,
  kQJPGUseColorEnhance = 0x4,
  kQJPGUseToneLevel = 0x8,
  kQJPGUseCoringGain = 0x10,
};

// Records of the still-image exports, little-endian. The library reads and writes them byte by byte
// at these offsets; a ConvertRequest is read up to its sensorWord (20 bytes).
typedef struct ConvertRequest {
  uint32_t type;  // 0-3 raw mosaic, 4 reduced raw, 5 and above segment streams
  uint32_t width, height;
  uint32_t sourceLength;  // bytes of a segment stream
  uint32_t sensorWord;    // its third byte (offset 18) below 0x80 marks the scene flag
  uint16_t reserved;
} ConvertRequest;
#ifdef __cplusplus
static_assert(offsetof(ConvertRequest, sensorWord) == 16);
static_assert(offsetof(ConvertRequest, reserved) == 20);
#endif

typedef struct ConvertParams {
  uint8_t reserved0[24];
  uint32_t saturationEnable;
  uint16_t reserved1, reserved2;
  uint16_t gammaLevel;  // 2048: no tone curve
  uint16_t reserved3, reserved4, reserved5;
  uint16_t colourOn;  // 0: type-5 mosaic segments give a grey picture
  uint16_t reserved6;
  uint32_t autoLevels;
} ConvertParams;
#ifdef __cplusplus
static_assert(sizeof(ConvertParams) == 48);
static_assert(offsetof(ConvertParams, saturationEnable) == 24);
static_assert(offsetof(ConvertParams, gammaLevel) == 32);
static_assert(offsetof(ConvertParams, colourOn) == 40);
static_assert(offsetof(ConvertParams, autoLevels) == 44);
#endif

typedef struct FrameStats {
  uint16_t lumaMean;  // mean luminance of the last colour chain of the call, else 0
  uint16_t reserved[3];
  uint32_t reserved2;
} FrameStats;
#ifdef __cplusplus
static_assert(sizeof(FrameStats) == 12);
static_assert(offsetof(FrameStats, reserved2) == 8);
#endif

#ifdef __cplusplus
extern "C" {
#endif

// YUV and RGB frame copies: YUY2 output of 2·W·H bytes, BGR24 output of 3·W·H bytes (bottom-up rows).
void NORVEX_API DDCopy_YV12toYUY2(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height);
void NORVEX_API DDCopy_I420toYUY2(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height);
void NORVEX_API DDCopy_UYVYtoYUY2(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height);
void NORVEX_API DDCopy_YV12toRGB(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height);
void NORVEX_API DDCopy_I420toRGB(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height);
void NORVEX_API DDCopy_UYVYtoRGB(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height);
void NORVEX_API DDCopy_YUY2toRGB(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height);

// Two-times zooms (W x H in, 2W x 2H out, memory row order kept).
void NORVEX_API ZOOM2X(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);
void NORVEX_API ZOOM2XHPFYV12(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);
void NORVEX_API ZOOM2XHPHYV12(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);
void NORVEX_API rgbx2_24(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);
void NORVEX_API rgbx2_16(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height);

// Video decompressor driver entry of the video compression manager.
LRESULT NORVEX_API DriverProc(DWORD_PTR dwDriverId, HDRVR hDriver, UINT uMsg, LPARAM lParam1, LPARAM lParam2);

// Camera frame decoder: one decoder per stream of QJPG frames described by streamFormat.
QJPGDecoder* NORVEX_API QJPGOpen(const BITMAPINFOHEADER* streamFormat);
// Decodes one frame (14-byte header and payload) into output; 1 when decoded, 0 otherwise.
BOOL NORVEX_API QJPGDecode(QJPGDecoder* decoder, const uint8_t* frame, uint8_t* output, const QJPGDecodeParams* params);
void NORVEX_API QJPGClose(QJPGDecoder* decoder);

// Decodes one baseline JPEG picture held in memory (with its own Huffman tables when it defines them in
// DHT segments, else the standard ones) into
// dst: mode 0 BGR24 bottom-up (3 W H bytes), 1 I420, 2 YUY2, 3 the raw planes; W is the width rounded
// up to a multiple of 4, H the height rounded up to even. 0 on success, else a decoder error number.
int32_t NORVEX_API MJpgDecode_Internal(uint8_t* dst, const uint8_t* src, int32_t srcLen, int32_t mode);

// Converts a JPEG file to a 24-bit .bmp file; 1 when written, else 0.
int32_t NORVEX_API ConvertJpgToBitmap(const char* jpgPath, const char* bmpPath);

// out null: the bytes a caller must provide (or 0, or an error number). Otherwise decodes the planes
// into out and stores W, H and the sampling kind (0 4:2:0, 1 4:2:2, 2 4:4:4, 3 grey); 1, or 0 on failure.
int32_t NORVEX_API JPEGToYUV(const char* path, uint8_t* out, int32_t* width, int32_t* height, int32_t* kind);

// Converts planes of a kind to a bottom-up BGR24 bitmap (rgb may be null) and fills header; always 1.
int32_t NORVEX_API YUVToRGB(const uint8_t* yuv, uint8_t* rgb, BITMAPINFOHEADER* header, int32_t width, int32_t height,
                            int32_t kind);

// 16-bit linear PCM to G.711 mu-law: dst[i] is the mu-law byte of src[i], for i below count.
void NORVEX_API G711Compress(uint8_t* dst, const int16_t* src, int32_t count);

// Encodes one picture as a baseline JFIF stream into out; returns its length (SOI to EOI), or -1.
// format: 0 I420, 1 YV12, 2 UYVY, 3 YUY2, 4 RGB555 bitmap, 5 BGR24 bitmap (4 and 5 bottom-up; their
// rows are flipped in place and stay top-down after the call), 7 grey, 8 planar 4:2:2, 9 planar 4:4:4.
// qualityIndex 0..4 (0 coarsest, 4 all factors 1). Width and height 1..65535, even width for formats
// 0, 1, 8 and even height for 0, 1. The byte at out + result is 0.
// Room for out: the stream is never longer than 611 + 415 x B bytes, and out must hold one byte more
// (612 + 415 x B), where B is the number of 8x8 blocks of the picture padded to whole MCUs:
//   formats 7, 9: W8 x H8 / 64 (times 3 for 9), W8, H8 the size rounded up to a multiple of 8;
//   others: W16 x H16 / 256 x 6 (formats 0, 1, 4, 5) or x 8 (2, 3, 8), W16, H16 rounded up to 16.
// The encoder stops there: a stream that would not fit gives -1.
int32_t NORVEX_API JPEG_Encode(uint32_t format, uint8_t* out, uint8_t* in, uint32_t width, uint32_t height,
                               int32_t qualityIndex);

// Camera frames (14-byte header and payload) of mode 6 with quantisation set 3 as JFIF files:
// GetJPEGImageSize gives the file's size (payloadLength + 399, or + 607 when the frame codes its
// chroma with the chrominance tables), or 0 when the stream or frame cannot be wrapped; MakeJPEGImage
// writes the file into out, which holds that size (it writes nothing for a frame the size test refuses).
uint32_t NORVEX_API GetJPEGImageSize(const BITMAPINFOHEADER* streamFormat, const uint8_t* frame);
void NORVEX_API MakeJPEGImage(const BITMAPINFOHEADER* streamFormat, const uint8_t* frame, uint8_t* out);

// H.263 encoder for 128, 176, 352, 320, 640 or 160 pixels wide pictures in BGR24 (24 bits), "I420",
// "YUY2" or "YV12" (accepted, never coded): the encoder, or -1 for another layout, or -2 for another
// size or a failed set-up.
intptr_t NORVEX_API H263Open(const BITMAPINFOHEADER* header);
// Codes one picture (intra non-zero: an I picture) at quantiser 1..31 into output (65,536 bytes):
// the number of bytes written; 1 when output is null; 0 when nothing was coded.
int32_t NORVEX_API H263Compress(intptr_t encoder, int32_t intra, int32_t quantiser, uint8_t* output,
                                const uint8_t* input);
// Releases the encoder; 0.
int32_t NORVEX_API H263Close(intptr_t encoder);

// Camera still pictures: types 0-4 and type-5 mosaic segments give a BGR24 picture (3 w h bytes,
// bottom-up), the other segments planar YUV (top-down). The output holds at least 3 w h bytes.
void NORVEX_API ConvertToRgb24C(const ConvertRequest* request, const ConvertParams* params, const uint8_t* source,
                                uint8_t* output);
// The same, and fills stats.
void NORVEX_API ConvertToRgb24C_TestVersion(const ConvertRequest* request, const ConvertParams* params,
                                            const uint8_t* source, uint8_t* output, FrameStats* stats);
// The GRBG mosaic (w h bytes, bottom-up) of types 0-3 and of type-5 mosaic segments: 0; the type for
// types it does not convert (nothing written); -1 for a size of 0 or one whose 3 w h passes 32 bits.
int32_t NORVEX_API ConvertToPolaroid(const ConvertRequest* request, const uint8_t* source, uint8_t* output);

// Reports the first video stream of an AVI file: bmih gets the first 40 bytes of its format (zero-filled
// past a shorter one), frames the stream length and seconds its duration (each when not null). With
// pixels, also decodes one frame (the second that the stream's reader takes) into pixels as a bottom-up
// BGR24 picture of w x h x 3 bytes and rewrites bmih to describe it. 1 on success, else 0.
int32_t NORVEX_API ExtractBitmapFromAviFile(const char* path, BITMAPINFOHEADER* bmih, void* pixels, int32_t* frames,
                                            float* seconds);

#ifdef __cplusplus
}
#endif
