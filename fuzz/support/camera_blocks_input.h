// The camera block decoders' fast members against their plain references: fuzzed mode, quality,
// chrominance tables, quantisation set, size and payload; both must give the same result, reader state,
// predictors, thumbnail size and bytes in both work buffers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "codec/camera/frame/qjpg_blocks.h"
#include "codec/camera/frame/qjpg_entropy.h"
#include "fuzz/support/fuzz_input.h"

namespace norvex::fuzz::camera_blocks {
namespace {

struct Outcome {
  int result = -1;
  std::vector<uint8_t> a, b;
  QJPGDecoder d{};
};

// One member on a copy of the payload of exactly its size, with both work buffers filled with markers.
Outcome RunMember(QJPGBlockDecoder decode, int width, int height, const std::vector<uint8_t>& bytes, uint32_t quantSet,
                  bool chromaTables) {
  std::vector<uint8_t> payload(bytes);
  Outcome o;
  o.a.assign(size_t{3} * width * height, 0xA5);
  o.b.assign(size_t{3} * width * height, 0x5A);
  o.d.bufferA = o.a.data();
  o.d.bufferB = o.b.data();
  o.d.decodeWidth = width;
  o.d.decodeHeight = height;
  o.d.quantSet = quantSet;
  o.d.chromaTables = chromaTables ? 0x20 : 0;
  PrimeBitReader(&o.d, payload.data(), payload.size());
  o.result = decode(&o.d);
  o.d.payload = nullptr;  // the copy is gone
  return o;
}

}  // namespace

inline void Run(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const uint8_t kind = in.Byte();
  const int mode = kind & 7;
  const bool highQuality = (kind & 8) != 0, chromaTables = (kind & 16) != 0;
  const uint32_t quantSet = 1 + in.Byte() % 6;  // 1..6: 6 is out of range and takes set 0
  const uint8_t shape = in.Byte();
  const int width = 16 * (1 + (shape & 3)), height = 16 * (1 + ((shape >> 2) & 3));
  const std::vector<uint8_t> payload = in.Rest();
  const Outcome fast = RunMember(SelectBlockDecoder(mode, highQuality), width, height, payload, quantSet, chromaTables);
  const Outcome plain =
      RunMember(SelectPlainBlockDecoder(mode, highQuality), width, height, payload, quantSet, chromaTables);
  FUZZ_CHECK(fast.result == plain.result);
  FUZZ_CHECK(fast.d.readPosition == plain.d.readPosition);
  FUZZ_CHECK(fast.d.bitCount == plain.d.bitCount);
  FUZZ_CHECK(fast.d.bitBuffer == plain.d.bitBuffer);
  FUZZ_CHECK(fast.d.markerSeen == plain.d.markerSeen);
  FUZZ_CHECK(fast.d.thumbnailSize == plain.d.thumbnailSize);
  FUZZ_CHECK(std::memcmp(fast.d.predictor, plain.d.predictor, sizeof fast.d.predictor) == 0);
  FUZZ_CHECK(fast.a == plain.a);
  FUZZ_CHECK(fast.b == plain.b);
}

}  // namespace norvex::fuzz::camera_blocks
