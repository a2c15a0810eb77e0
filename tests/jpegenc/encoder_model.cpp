/*
 * Builds the reference values that encoder tests compare against. These are an integer model of
 * the forward DCT, quantisation and RGB-to-YCbCr cells, plus a double-precision exact DCT.
 * MakeInput lays RGB pixels out in each input format, ModelPlanes unpacks such input into planes
 * padded to whole MCUs, and ModelCoefficients turns those planes into quantised blocks. libjpeg
 * acts as the peer: it reads back coefficients and warnings from encoded streams, supplies its
 * default Huffman tables as codes and segment bodies, and decodes the sample photo that PhotoRgb
 * crops.
 */
#include "tests/jpegenc/encoder_model.h"

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

#include "tests/support/libjpeg_errors.h"

namespace enctest {

// Builds the table on the first call and caches it. Entry k is the natural index row*8+col of the
// k-th coefficient. Walking the 15 anti-diagonals d = row + col and skipping cells outside 8x8
// yields exactly 64 entries. For example, d=0 gives 0, d=1 gives 1 then 8, and d=2 gives 16, 9, 2.
const int* ModelZigzag() {
  static int order[64];
  static bool built = false;
  if (!built) {
    int k = 0;
    for (int d = 0; d < 15; ++d) {
      // Even diagonals run up and to the right, odd ones down and to the left.
      for (int i = 0; i <= d; ++i) {
        const int row = (d % 2 == 0) ? d - i : i, col = d - row;
        if (row < 8 && col < 8) order[k++] = row * 8 + col;
      }
    }
    built = true;
  }
  return order;
}

namespace {

// C++ division truncates toward zero, so negatives are handled apart to get a true floor. For
// example, Floor9(-1) is -1 and FloorHalf(-3) is -2.
int64_t Floor9(int64_t v) { return v >= 0 ? v / 512 : -((-v + 511) / 512); }
int64_t FloorHalf(int64_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

// One 8-point pass with every output rounded down by Floor9. The even-indexed outputs use only the
// mirrored sums e. The odd ones use only the differences o, through the two intermediate terms p
// and q.
void ModelButterfly(const int64_t e[4], const int64_t o[4], int64_t y[8]) {
  const int64_t p = Floor9((o[1] - o[2]) * 362), q = Floor9((o[1] + o[2]) * 362);
  y[0] = Floor9((e[0] + e[1] + e[2] + e[3]) * 362);
  y[4] = Floor9((e[0] + e[3] - e[1] - e[2]) * 362);
  y[2] = Floor9((e[0] - e[3]) * 473 + (e[1] - e[2]) * 196);
  y[6] = Floor9((e[0] - e[3]) * 196 - (e[1] - e[2]) * 473);
  y[1] = Floor9((o[3] + p) * 100 + (o[0] + q) * 502);
  y[3] = Floor9((o[0] - q) * 426 - (o[3] - p) * 284);
  y[5] = Floor9((o[0] - q) * 284 + (o[3] - p) * 426);
  y[7] = Floor9((o[0] + q) * 100 - (o[3] + p) * 502);
}

}  // namespace

// Columns go first, then rows, with the row inputs halved and the final values divided by 8. For a
// flat block of 1: the column pass gives e[i]=8, so y[0]=Floor9(32*362)=22. The row pass then
// gives e[i]=22, y[0]=Floor9(88*362)=62, and (62+4)/8=8 at index 0, while every other output is 0.
void ModelForwardDct(const int32_t in[64], int32_t out[64]) {
  int64_t work[64];
  for (int col = 0; col < 8; ++col) {
    int64_t e[4], o[4], y[8];
    for (int i = 0; i < 4; ++i) {
      // Rows i and 7 - i are summed and differenced, scaled by 4 to keep precision through the
      // floors.
      e[i] = 4 * (int64_t{in[8 * i + col]} + in[8 * (7 - i) + col]);
      o[i] = 4 * (int64_t{in[8 * i + col]} - in[8 * (7 - i) + col]);
    }
    ModelButterfly(e, o, y);
    for (int r = 0; r < 8; ++r) work[8 * r + col] = y[r];
  }
  for (int row = 0; row < 8; ++row) {
    int64_t e[4], o[4], y[8];
    for (int i = 0; i < 4; ++i) {
      e[i] = FloorHalf(work[8 * row + i] + work[8 * row + 7 - i]);
      o[i] = FloorHalf(work[8 * row + i] - work[8 * row + 7 - i]);
    }
    ModelButterfly(e, o, y);
    for (int c = 0; c < 8; ++c) {
      const int64_t v = y[c];
      const int64_t m = (v < 0 ? -v : v) + 4;  // |v| / 8 rounded half up, sign restored
      out[8 * row + c] = static_cast<int32_t>(v < 0 ? -(m / 8) : m / 8);
    }
  }
}

// A direct double-precision DCT with the 1/4 and 1/sqrt(2) factors, indexed [8*v+u] with v the
// vertical frequency. A flat block of 1 gives 64 * 0.5 / 4 = 8 at index 0, matching the integer
// model.
void ExactForwardDct(const int32_t in[64], double out[64]) {
  const double pi = std::acos(-1.0);
  for (int v = 0; v < 8; ++v)
    for (int u = 0; u < 8; ++u) {
      double sum = 0;
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
          sum += in[8 * y + x] * std::cos((2 * x + 1) * u * pi / 16) * std::cos((2 * y + 1) * v * pi / 16);
      const double cu = u == 0 ? 1 / std::sqrt(2.0) : 1, cv = v == 0 ? 1 / std::sqrt(2.0) : 1;
      out[8 * v + u] = sum * cu * cv / 4;
    }
}

// Rounds the magnitude half up and restores the sign, so ties go away from zero. For example,
// (-12, 8) gives -2 and (11, 8) gives 1. q must not be 0.
int32_t ModelQuantise(int32_t v, int32_t q) {
  const int32_t m = ((v < 0 ? -v : v) + q / 2) / q;
  return v < 0 ? -m : m;
}

namespace {

// i x product rounded half away from zero; the products are exact in millionths.
int64_t ColorTerm(int member, int i) {
  // member chooses one of nine coefficients. As ModelRgbCell uses them, 0-2 multiply R, G, B for
  // Y, 3-5 do so for Cb, and 6-8 for Cr.
  static const int64_t kMillionths[9] = {1224704000, 2404352000, 466944000,   -691142656, -1356857344,
                                         2048000000, 2048000000, -1714946048, -333053952};
  const int64_t p = kMillionths[member] * i;
  const int64_t m = ((p < 0 ? -p : p) + 500000) / 1000000;
  return p < 0 ? -m : m;
}

// Shifts magnitudes so negatives round toward minus infinity without shifting a negative value.
// For example, FloorShift(-5, 1) is -3.
int64_t FloorShift(int64_t v, int s) { return v >= 0 ? v >> s : -((-v + (int64_t{1} << s) - 1) >> s); }
int32_t Clamp255(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, 255)); }

}  // namespace

// rgb is a 2x2 cell indexed [row][column][R,G,B]. bits 8 selects a shift of 12 and anything else
// 9. Y is computed and clamped per pixel. Chroma is summed per row, floored per row, then the two
// rows are added, floored by 4, offset by 128 and clamped. Flooring in these stages can give a
// different result than one floor of all four pixels.
ModelYcc ModelRgbCell(const int rgb[2][2][3], int bits) {
  const int shift = bits == 8 ? 12 : 9;
  ModelYcc out{};
  int64_t cb[2], cr[2];
  for (int r = 0; r < 2; ++r) {
    int64_t cbSum = 0, crSum = 0;
    for (int i = 0; i < 2; ++i) {
      const int R = rgb[r][i][0], G = rgb[r][i][1], B = rgb[r][i][2];
      out.y[r][i] = Clamp255(FloorShift(ColorTerm(0, R) + ColorTerm(1, G) + ColorTerm(2, B), shift));
      cbSum += ColorTerm(3, R) + ColorTerm(4, G) + ColorTerm(5, B);
      crSum += ColorTerm(6, R) + ColorTerm(7, G) + ColorTerm(8, B);
    }
    cb[r] = FloorShift(cbSum, shift);
    cr[r] = FloorShift(crSum, shift);
  }
  out.cb = Clamp255(FloorShift(cb[0] + cb[1], 2) + 128);
  out.cr = Clamp255(FloorShift(cr[0] + cr[1], 2) + 128);
  return out;
}

namespace {

// Formats 7 and 9 pad to a multiple of 8, the others to a multiple of 16. For example, 18 becomes
// 24 or 32.
int Pad(int n, int format) {
  if (format == 7 || format == 9) return (n + 7) / 8 * 8;
  return (n + 15) / 16 * 16;
}

// A w x h plane at p read as a x b with its last column and row repeated.
Plane ClampedPlane(const uint8_t* p, int w, int h, int a, int b) {
  // w and h must be at least 1; positions past either edge read the last column or row.
  Plane out{a, b, std::vector<uint8_t>(static_cast<size_t>(a) * b)};
  for (int y = 0; y < b; ++y)
    for (int x = 0; x < a; ++x)
      out.samples[static_cast<size_t>(y) * a + x] = p[static_cast<size_t>(std::min(y, h - 1)) * w + std::min(x, w - 1)];
  return out;
}

}  // namespace

// Returns the planes at padded size a x b. Formats 0 and 1 give quarter-size chroma, 2, 3 and 8
// half-width chroma, and 4 and 5 quarter-size chroma averaged per 2x2 cell. Format 7 gives Y
// alone, and any other format gives three full-size planes.
std::vector<Plane> ModelPlanes(int format, const Bytes& in, int w, int h) {
  const int a = Pad(w, format), b = Pad(h, format);
  const uint8_t* p = in.data();
  const size_t wh = static_cast<size_t>(w) * h;
  switch (format) {
    case 0:
    case 1: {
      const uint8_t* first = p + wh;
      // Chroma plane sizes truncate odd dimensions. For example, 18x14 gives two 9x7 planes of 63
      // bytes each.
      const uint8_t* second = first + (w / 2) * (h / 2);
      const uint8_t* cb = format == 0 ? first : second;
      const uint8_t* cr = format == 0 ? second : first;
      return {ClampedPlane(p, w, h, a, b), ClampedPlane(cb, w / 2, h / 2, a / 2, b / 2),
              ClampedPlane(cr, w / 2, h / 2, a / 2, b / 2)};
    }
    case 2:
    case 3: {
      // Byte X of a padded row is byte X of the row, or one of the row's last two bytes.
      const int yOff = format == 2 ? 1 : 0, cbOff = format == 2 ? 0 : 1, crOff = format == 2 ? 2 : 3;
      std::vector<Plane> planes = {{a, b, {}}, {a / 2, b, {}}, {a / 2, b, {}}};
      for (auto& pl : planes) pl.samples.resize(static_cast<size_t>(pl.width) * b);
      for (int y = 0; y < b; ++y) {
        const uint8_t* row = p + static_cast<size_t>(std::min(y, h - 1)) * 2 * w;
        auto byte = [&](int X) { return row[X < 2 * w ? X : 2 * w - 2 + X % 2]; };
        for (int x = 0; x < a; ++x) planes[0].samples[static_cast<size_t>(y) * a + x] = byte(2 * x + yOff);
        for (int j = 0; j < a / 2; ++j) {
          planes[1].samples[static_cast<size_t>(y) * (a / 2) + j] = byte(4 * j + cbOff);
          planes[2].samples[static_cast<size_t>(y) * (a / 2) + j] = byte(4 * j + crOff);
        }
      }
      return planes;
    }
    case 4:
    case 5: {
      const int bytes = format == 5 ? 3 : 2;
      std::vector<Plane> planes = {{a, b, std::vector<uint8_t>(static_cast<size_t>(a) * b)},
                                   {a / 2, b / 2, std::vector<uint8_t>(static_cast<size_t>(a / 2) * (b / 2))},
                                   {a / 2, b / 2, std::vector<uint8_t>(static_cast<size_t>(a / 2) * (b / 2))}};
      auto pixel = [&](int x, int y, int rgb[3]) {
        // Bottom-up input: picture row y is memory row h - 1 - y.
        const uint8_t* q = p + (static_cast<size_t>(h - 1 - std::min(y, h - 1)) * w + std::min(x, w - 1)) * bytes;
        if (bytes == 3) {
          rgb[0] = q[2], rgb[1] = q[1], rgb[2] = q[0];
        } else {
          // A little-endian 16-bit word with R in bits 10-14, so channels run 0-31, which is why
          // the cell is converted with bits 5.
          const int word = q[0] | q[1] << 8;
          rgb[0] = (word >> 10) & 31, rgb[1] = (word >> 5) & 31, rgb[2] = word & 31;
        }
      };
      for (int cy = 0; cy < b / 2; ++cy)
        for (int cx = 0; cx < a / 2; ++cx) {
          int cell[2][2][3];
          for (int r = 0; r < 2; ++r)
            for (int i = 0; i < 2; ++i) pixel(2 * cx + i, 2 * cy + r, cell[r][i]);
          const ModelYcc ycc = ModelRgbCell(cell, bytes == 3 ? 8 : 5);
          for (int r = 0; r < 2; ++r)
            for (int i = 0; i < 2; ++i)
              planes[0].samples[static_cast<size_t>(2 * cy + r) * a + 2 * cx + i] = static_cast<uint8_t>(ycc.y[r][i]);
          planes[1].samples[static_cast<size_t>(cy) * (a / 2) + cx] = static_cast<uint8_t>(ycc.cb);
          planes[2].samples[static_cast<size_t>(cy) * (a / 2) + cx] = static_cast<uint8_t>(ycc.cr);
        }
      return planes;
    }
    case 7:
      return {ClampedPlane(p, w, h, a, b)};
    case 8:
      // Format 8 stores Cb then Cr, each (w/2) x h, right after the w x h luma.
      return {ClampedPlane(p, w, h, a, b), ClampedPlane(p + wh, w / 2, h, a / 2, b),
              ClampedPlane(p + wh + (w / 2) * static_cast<size_t>(h), w / 2, h, a / 2, b)};
    default:
      return {ClampedPlane(p, w, h, a, b), ClampedPlane(p + wh, w, h, a, b), ClampedPlane(p + 2 * wh, w, h, a, b)};
  }
}

// Each plane's blocks are taken in raster order, level-shifted by 128, transformed and quantised,
// 64 values per block in natural order rather than zig-zag. Plane 0 uses lum and every later plane
// uses chrom. Plane sizes must be multiples of 8, which ModelPlanes' padding gives.
std::vector<std::vector<int32_t>> ModelCoefficients(const std::vector<Plane>& planes, const uint8_t lum[64],
                                                    const uint8_t chrom[64]) {
  std::vector<std::vector<int32_t>> out;
  for (size_t c = 0; c < planes.size(); ++c) {
    const Plane& pl = planes[c];
    const uint8_t* q = c == 0 ? lum : chrom;
    std::vector<int32_t> coefs;
    for (int by = 0; by < pl.height / 8; ++by)
      for (int bx = 0; bx < pl.width / 8; ++bx) {
        int32_t block[64], f[64];
        for (int i = 0; i < 64; ++i) block[i] = pl.at(8 * bx + i % 8, 8 * by + i / 8) - 128;
        ModelForwardDct(block, f);
        for (int i = 0; i < 64; ++i) coefs.push_back(ModelQuantise(f[i], q[i]));
      }
    out.push_back(std::move(coefs));
  }
  return out;
}

// Produces w x h input for format in the byte layouts that ModelPlanes reads. rgb holds 3 bytes
// per pixel, top row first.
Bytes MakeInput(int format, const Bytes& rgb, int w, int h) {
  // Full-resolution JFIF Y, Cb, Cr in double; chroma taken from the pixel pair or 2x2 cell's first pixel.
  std::vector<uint8_t> Y(static_cast<size_t>(w) * h), Cb(Y.size()), Cr(Y.size());
  for (size_t i = 0; i < Y.size(); ++i) {
    const double r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];
    // Each channel is rounded to nearest by lround, then clamped to 0-255.
    Y[i] = static_cast<uint8_t>(std::clamp(std::lround(0.299 * r + 0.587 * g + 0.114 * b), 0L, 255L));
    Cb[i] = static_cast<uint8_t>(std::clamp(std::lround(128 - 0.168736 * r - 0.331264 * g + 0.5 * b), 0L, 255L));
    Cr[i] = static_cast<uint8_t>(std::clamp(std::lround(128 + 0.5 * r - 0.418688 * g - 0.081312 * b), 0L, 255L));
  }
  auto at = [&](const std::vector<uint8_t>& p, int x, int y) { return p[static_cast<size_t>(y) * w + x]; };
  Bytes out;
  switch (format) {
    case 0:
    case 1: {
      out = Y;
      for (int plane = 0; plane < 2; ++plane) {
        // Format 0 stores Cb first and format 1 stores Cr first.
        const auto& src = (plane == 0) == (format == 0) ? Cb : Cr;
        for (int y = 0; y < h / 2; ++y)
          for (int x = 0; x < w / 2; ++x) out.push_back(at(src, 2 * x, 2 * y));
      }
      break;
    }
    case 2:
    case 3:
      for (int y = 0; y < h; ++y)
        for (int i = 0; i < 2 * w; ++i) {
          // pair is the even x of the two-pixel pair, so both pixels share the first pixel's
          // chroma. For example, i=5 gives x=2 and pair=2.
          const int x = i / 2, pair = i / 4 * 2;
          const int k = format == 3 ? i % 4 : (i % 4 + 1) % 4;  // UYVY is YUY2 turned by one byte
          out.push_back(k == 0 || k == 2 ? at(Y, x, y) : at(k == 1 ? Cb : Cr, pair, y));
        }
      break;
    case 4:
    case 5:
      // Rows are written bottom-up, as BGR bytes for format 5 and as 15-bit words for format 4.
      for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
          const uint8_t* px = &rgb[3 * (static_cast<size_t>(y) * w + x)];
          if (format == 5) {
            out.insert(out.end(), {px[2], px[1], px[0]});
          } else {
            // Each channel keeps its top 5 bits. For example, white gives word 0x7FFF, stored as
            // FF 7F.
            const int word = (px[0] >> 3) << 10 | (px[1] >> 3) << 5 | px[2] >> 3;
            out.insert(out.end(), {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)});
          }
        }
      break;
    case 7:
      out = Y;
      break;
    case 8:
      out = Y;
      for (const auto* src : {&Cb, &Cr})
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w / 2; ++x) out.push_back(at(*src, 2 * x, y));
      break;
    default:
      out = Y;
      out.insert(out.end(), Cb.begin(), Cb.end());
      out.insert(out.end(), Cr.begin(), Cr.end());
      break;
  }
  return out;
}

namespace {

// Opens a decompression of the stream; the caller has set the jump point of err.
void OpenPeer(jpeg_decompress_struct& cinfo, const Bytes& jpeg) {
  // Any libjpeg error in these calls jumps back to the caller's setjmp.
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&cinfo, TRUE);
}

}  // namespace

// Reads the quantised blocks without decoding samples. On a libjpeg error it returns early with
// the message and never reaches r.ok = true.
PeerCoefficients PeerReadCoefficients(const Bytes& jpeg) {
  PeerCoefficients r;
  jpeg_decompress_struct cinfo;
  jpegpeer::ErrorManager err;
  jpegpeer::UseErrorManager(cinfo, err);
  if (setjmp(err.jump)) {
    r.message = err.message;
    jpeg_destroy_decompress(&cinfo);
    return r;
  }
  OpenPeer(cinfo, jpeg);
  jvirt_barray_ptr* arrays = jpeg_read_coefficients(&cinfo);
  r.width = static_cast<int>(cinfo.image_width);
  r.height = static_cast<int>(cinfo.image_height);
  r.components = cinfo.num_components;
  for (int c = 0; c < cinfo.num_components && c < 3; ++c) {
    jpeg_component_info* comp = &cinfo.comp_info[c];
    // Packs the sampling factors as h*16 + v. For example, 2x2 gives 34.
    r.hv[c] = comp->h_samp_factor * 16 + comp->v_samp_factor;
    for (int i = 0; i < 64; ++i) r.quant[c][i] = static_cast<uint8_t>(comp->quant_table->quantval[i]);
    // A single-component scan codes whole blocks only; an interleaved one whole MCUs.
    const int h = cinfo.num_components == 1 ? 1 : comp->h_samp_factor;
    const int v = cinfo.num_components == 1 ? 1 : comp->v_samp_factor;
    // Rounds up to whole MCUs. For example, 5 blocks across with h=2 reads 6.
    const int across = static_cast<int>((comp->width_in_blocks + h - 1) / h * h);
    const int down = static_cast<int>((comp->height_in_blocks + v - 1) / v * v);
    std::vector<int32_t> coefs;
    for (int by = 0; by < down; ++by) {
      JBLOCKARRAY row = (*cinfo.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&cinfo), arrays[c],
                                                         static_cast<JDIMENSION>(by), 1, FALSE);
      for (int bx = 0; bx < across; ++bx)
        for (int i = 0; i < 64; ++i) coefs.push_back(row[0][bx][i]);
    }
    r.blocks.push_back(std::move(coefs));
    r.blocksAcross.push_back(across);
  }
  jpeg_finish_decompress(&cinfo);
  r.warnings = err.pub.num_warnings;
  // message is copied only when a warning was counted.
  if (r.warnings) r.message = err.message;
  jpeg_destroy_decompress(&cinfo);
  r.ok = true;
  return r;
}

// Fully decodes with the integer slow DCT, one row at a time, and returns the warning count, or -1
// after a libjpeg error.
int PeerDecodeWarnings(const Bytes& jpeg, std::string* message) {
  jpeg_decompress_struct cinfo;
  jpegpeer::ErrorManager err;
  jpegpeer::UseErrorManager(cinfo, err);
  if (setjmp(err.jump)) {
    if (message) *message = err.message;
    jpeg_destroy_decompress(&cinfo);
    return -1;
  }
  OpenPeer(cinfo, jpeg);
  cinfo.dct_method = JDCT_ISLOW;
  jpeg_start_decompress(&cinfo);
  std::vector<uint8_t> row(static_cast<size_t>(cinfo.output_width) * cinfo.output_components);
  JSAMPROW rows[1] = {row.data()};
  while (cinfo.output_scanline < cinfo.output_height) jpeg_read_scanlines(&cinfo, rows, 1);
  jpeg_finish_decompress(&cinfo);
  const int warnings = err.pub.num_warnings;
  if (message && warnings) *message = err.message;
  jpeg_destroy_decompress(&cinfo);
  return warnings;
}

namespace {

// libjpeg's standard tables as its compressor defaults hold them.
struct StdTables {
  JHUFF_TBL tables[4];
};
// Built once by static initialisation from the compressor's defaults. Slots 0 and 1 are DC tables
// 0 and 1, and slots 2 and 3 are AC tables 0 and 1, the numbering PeerStdHuffman's callers use.
const StdTables& PeerTables() {
  static const StdTables t = [] {
    StdTables s{};
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    cinfo.in_color_space = JCS_RGB;
    cinfo.input_components = 3;
    jpeg_set_defaults(&cinfo);
    s.tables[0] = *cinfo.dc_huff_tbl_ptrs[0];
    s.tables[1] = *cinfo.dc_huff_tbl_ptrs[1];
    s.tables[2] = *cinfo.ac_huff_tbl_ptrs[0];
    s.tables[3] = *cinfo.ac_huff_tbl_ptrs[1];
    jpeg_destroy_compress(&cinfo);
    return s;
  }();
  return t;
}

}  // namespace

// Assigns canonical codes: codes of one length count up, then the next length starts from the
// count shifted left. For example, one code of length 2 followed by codes of length 3 gives 00,
// then 010, 011 and so on.
const PeerHuffman& PeerStdHuffman(int table) {
  static PeerHuffman codes[4];
  static bool built = false;
  if (!built) {
    for (int t = 0; t < 4; ++t) {
      const JHUFF_TBL& h = PeerTables().tables[t];
      PeerHuffman& c = codes[t];
      // Zeroing leaves length 0 for every symbol the table does not list.
      std::memset(&c, 0, sizeof c);
      unsigned code = 0;
      int k = 0;
      for (int len = 1; len <= 16; ++len, code <<= 1)
        for (int n = 0; n < h.bits[len]; ++n, ++k, ++code) {
          c.code[h.huffval[k]] = static_cast<uint16_t>(code);
          c.length[h.huffval[k]] = len;
        }
    }
    built = true;
  }
  return codes[table];
}

// Returns the 16 code-length counts, then the symbol values in code order. The counts are summed
// to know how many values follow.
Bytes PeerStdHuffmanSegmentBody(int table) {
  const JHUFF_TBL& h = PeerTables().tables[table];
  Bytes out(h.bits + 1, h.bits + 17);
  int count = 0;
  for (int l = 1; l <= 16; ++l) count += h.bits[l];
  out.insert(out.end(), h.huffval, h.huffval + count);
  return out;
}

// Decodes the photo once and crops width x height at (x0, y0). The caller must keep the crop
// inside the photo, which is read with a row width of 1280.
Bytes PhotoRgb(int width, int height, int x0, int y0) {
  static const Bytes photo = [] {
    std::ifstream in(std::string(NORVEX_SOURCE_DIR) + "/data/jpeg/photo-1280x960.jpg", std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    Bytes rgb(static_cast<size_t>(cinfo.output_width) * cinfo.output_height * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = rgb.data() + static_cast<size_t>(cinfo.output_scanline) * cinfo.output_width * 3;
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return rgb;
  }();
  constexpr int kPhotoWidth = 1280;
  Bytes out;
  out.reserve(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = photo.data() + (static_cast<size_t>(y0 + y) * kPhotoWidth + x0) * 3;
    out.insert(out.end(), row, row + 3 * width);
  }
  return out;
}

// The same seed always gives the same bytes; each byte is the low 8 bits of one mt19937 output.
Bytes Noise(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out(n);
  for (auto& b : out) b = static_cast<uint8_t>(rng());
  return out;
}

}  // namespace enctest
