// Test-side model of the JPEG encoder's arithmetic (its own zig-zag walk, forward DCT, quantiser,
// padding and RGB conversion, written from the rules and not from the library), pictures in every
// input layout, and libjpeg-turbo as the decoding peer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace enctest {

using Bytes = std::vector<uint8_t>;

// Zig-zag position -> natural index, by walking the anti-diagonals.
const int* ModelZigzag();

// The fixed-point forward DCT, natural order in and out.
void ModelForwardDct(const int32_t in[64], int32_t out[64]);
// The same transform in double precision (T.81 scale).
void ExactForwardDct(const int32_t in[64], double out[64]);
int32_t ModelQuantise(int32_t v, int32_t q);

// RGB to Y, Cb, Cr of the encoder: per-pixel luma, chroma per 2x2 cell; bits = 8 (BGR24) or 5 (RGB555).
struct ModelYcc {
  int32_t y[2][2];
  int32_t cb, cr;
};
ModelYcc ModelRgbCell(const int rgb[2][2][3], int bits);

// A component plane of the padded picture.
struct Plane {
  int width = 0, height = 0;
  std::vector<uint8_t> samples;
  uint8_t at(int x, int y) const { return samples[static_cast<size_t>(y) * width + x]; }
};
// The component planes the encoder codes for an input of the format at w x h (the input is what the
// caller passes; RGB input is read bottom-up and converted).
std::vector<Plane> ModelPlanes(int format, const Bytes& input, int width, int height);

// Quantised coefficients (natural order) of every block of every plane, with the given tables (natural
// order; component 0 luminance, others chrominance).
std::vector<std::vector<int32_t>> ModelCoefficients(const std::vector<Plane>& planes, const uint8_t lum[64],
                                                    const uint8_t chrom[64]);

// A picture in the format's input layout from top-down RGB (3 bytes a pixel).
Bytes MakeInput(int format, const Bytes& rgb, int width, int height);
// The bundled photograph, decoded, cropped to w x h from (x0, y0).
Bytes PhotoRgb(int width, int height, int x0 = 0, int y0 = 0);
// Random bytes from a seed.
Bytes Noise(size_t n, uint32_t seed);

// libjpeg-turbo's view of a stream.
struct PeerCoefficients {
  bool ok = false;
  int warnings = 0;
  std::string message;
  int width = 0, height = 0, components = 0;
  int hv[3] = {};                            // H x 16 + V per component
  uint8_t quant[3][64] = {};                 // natural order, per component
  std::vector<std::vector<int32_t>> blocks;  // per component, rows of blocks of the MCU-padded area
  std::vector<int> blocksAcross;
};
PeerCoefficients PeerReadCoefficients(const Bytes& jpeg);
// Full decode to pixels (JDCT_ISLOW); returns the warning count, or -1 when libjpeg stopped with an error.
int PeerDecodeWarnings(const Bytes& jpeg, std::string* message = nullptr);

// Canonical Huffman codes of libjpeg's standard tables: 0 DC luminance, 1 DC chrominance, 2 AC
// luminance, 3 AC chrominance; code and length by symbol (length 0: not in the table).
struct PeerHuffman {
  uint16_t code[256];
  int length[256];
};
const PeerHuffman& PeerStdHuffman(int table);
// libjpeg's BITS (16 counts) and HUFFVAL of the same tables.
Bytes PeerStdHuffmanSegmentBody(int table);

}  // namespace enctest
