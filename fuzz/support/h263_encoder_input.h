// H263Open, H263Compress and H263Close on a size, layout, height, quantisers, intra flags and pictures
// taken from the input, with a canary behind the 65,536-byte output. Every picture that is coded must
// decode through the internal decoder to exactly the encoder's reconstruction.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "codec/h263/h263_decoder.h"
#include "codec/h263/h263_encoder.h"
#include "codec/norvex.h"
#include "fuzz/support/fuzz_input.h"

namespace norvex::fuzz::h263_encoder {

inline void Run(const uint8_t* data, size_t size) {
  using namespace norvex::h263;
  FuzzInput in(data, size);
  static const int32_t kWidths[] = {128, 176, 352, 320, 640, 160, 200};
  static const int32_t kHeights[] = {96, 144, 288, 240, 480, 128, 144};
  static const DWORD kLayouts[] = {BI_RGB, MakeFourCC('I', '4', '2', '0'), MakeFourCC('Y', 'U', 'Y', '2'),
                                   MakeFourCC('Y', 'V', '1', '2')};
  const int32_t sizeIndex = in.Byte() % 7;
  const int32_t w = kWidths[sizeIndex];
  // Mostly heights the encoder takes (even, H-15..H), sometimes any.
  const uint8_t hb = in.Byte();
  const int32_t h = hb & 0x80 ? kHeights[sizeIndex] - 2 * (hb & 7) : kHeights[sizeIndex] - (hb & 31);
  const DWORD layout = kLayouts[in.Byte() % 4];
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = w;
  header.biHeight = h;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = layout;
  const intptr_t enc = H263Open(&header);
  if (enc < 0) return;
  FUZZ_CHECK(enc != 0);
  const size_t pictureBytes = layout == BI_RGB        ? size_t(w) * h * 3
                              : layout == kLayouts[2] ? size_t(w) * h * 2
                                                      : size_t(w) * h * 3 / 2;
  H263DecoderState* dec = H263DecOpen();
  std::vector<uint8_t> rgb(640 * 480 * 3);
  constexpr size_t kCapacity = 65536, kCanary = 64;
  std::vector<uint8_t> out(kCapacity + kCanary);
  bool decoderInStep = true;  // the decoder has seen every picture since the last I
  const int pictures = 1 + in.Byte() % 3;
  for (int i = 0; i < pictures; ++i) {
    const uint8_t flags = in.Byte();
    const int32_t intra = flags & 1;
    const int32_t q = (flags & 0x80) ? static_cast<int32_t>(in.Byte()) - 64 : 1 + (flags >> 1) % 31;
    // The picture: input bytes repeated as a pattern, so that small inputs fill large pictures.
    const std::vector<uint8_t> seed = in.Block(1 + in.Byte() % 64);
    std::vector<uint8_t> pic(pictureBytes);
    const uint8_t step = in.Byte();
    for (size_t k = 0; k < pictureBytes; ++k) pic[k] = static_cast<uint8_t>(seed[k % seed.size()] + (k / 997) * step);
    std::memset(out.data(), 0x5C, out.size());
    const int32_t n = H263Compress(enc, intra, q, out.data(), pic.data());
    for (size_t k = kCapacity; k < out.size(); ++k) FUZZ_CHECK(out[k] == 0x5C);
    FUZZ_CHECK(n >= 0 && static_cast<size_t>(n) <= kCapacity);
    if (q < 1 || q > 31 || layout == kLayouts[3]) {
      FUZZ_CHECK(n == 0);
      continue;
    }
    if (n == 0) {  // did not fit: the next picture is coded as I
      decoderInStep = false;
      continue;
    }
    const bool isIntra = (out[4] & 0x02) == 0;  // PTYPE bit 4 (INTER) is bit 34 of the picture
    if (isIntra) decoderInStep = true;
    const int32_t status = H263DecDecodeToRgb(dec, out.data(), static_cast<size_t>(n), rgb.data(), rgb.size());
    FUZZ_CHECK(status == kH263DecOk);
    if (decoderInStep) {
      const H263EncoderState& s = *reinterpret_cast<const H263EncoderState*>(enc);
      FUZZ_CHECK(std::memcmp(H263DecReferenceFrame(dec, nullptr, nullptr), H263EncoderReconstruction(s),
                             size_t(s.width) * s.height * 3 / 2) == 0);
    }
  }
  H263DecClose(dec);
  FUZZ_CHECK(H263Close(enc) == 0);
}

}  // namespace norvex::fuzz::h263_encoder
