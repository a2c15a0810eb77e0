// The camera frame decoder's internal entry: the sized decode call behind QJPGDecode.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/camera/decoder/decode_frame.h"
#include "codec/norvex.h"

namespace norvex {

constexpr size_t kFrameSizeUnknown = SIZE_MAX;

// Decodes one frame of frameSize bytes (kFrameSizeUnknown: trust payloadLength): the payload ends at
// min(14 + payloadLength, frameSize), and a frame shorter than its header is not decoded (11).
// Returns DecodeFrame's result.
int32_t QJPGDecodeSized(QJPGDecoder* decoder, const uint8_t* frame, size_t frameSize, uint8_t* output,
                        const QJPGDecodeParams* params);

}  // namespace norvex
