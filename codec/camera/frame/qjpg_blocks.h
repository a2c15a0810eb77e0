// The camera frame block decoders (frame modes 0-7) and the block stores. Internal to the library:
// the frame decoder primes the bit reader (PrimeBitReader), runs the member for the frame's mode and
// quality, then checks the end of the frame.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/camera/frame/decoder_record.h"

namespace norvex {

// Each reads the payload through the decoder's bit reader and writes bufferA in its mode's layout,
// sized by decodeWidth x decodeHeight and quantSet; returns 0, 3, 4 or 11 (11 is tolerated while the
// last MCU is decoded). On success the reader is left at a byte boundary.
int DecodeMosaicFloat(QJPGDecoder* decoder);  // modes 0-3, high quality: mosaic of W bytes a row
int DecodeMosaicInt(QJPGDecoder* decoder);    // modes 0-3, normal quality
int Decode420(QJPGDecoder* decoder);          // mode 5: I420 planes
int Decode422Float(QJPGDecoder* decoder);     // mode 6, high quality: YUY2, DC thumbnail in bufferB
int Decode422Int(QJPGDecoder* decoder);       // mode 6, normal quality
int Decode444Planar(QJPGDecoder* decoder);    // mode 7: Y, Cb, Cr planes of W x H
int Decode444Packed(QJPGDecoder* decoder);    // mode 4: packed Y Cb Cr pixels

// The member for a frame mode 0-7 and quality; null for other modes.
using QJPGBlockDecoder = int (*)(QJPGDecoder*);
QJPGBlockDecoder SelectBlockDecoder(uint32_t frameMode, bool highQuality);
// The same members over the byte-at-a-time reader alone: the reference for the fast reader, which
// must give the same bytes, results and reader state.
QJPGBlockDecoder SelectPlainBlockDecoder(uint32_t frameMode, bool highQuality);

// Value of a DC-only block: 128 plus x / 8 rounded half away from zero, clamped; x = DC x q0.
uint8_t DcOnlyValueInt(int32_t dc, int32_t q0);
uint8_t DcOnlyValueFloat(int32_t dc, double q0);
// Their values for the DC coefficients near zero of every quantisation set, looked up by the fast
// members; built at load.
void BuildDcOnlyTables();

}  // namespace norvex
