/*
 * Builds test material for QJPG frames: component planes from RGB or from four-byte cells, their
 * packing into the block decoders' byte layouts and back, and entropy-coded payloads. Payloads are
 * baseline JPEG scans made with the format's quantisation factors and libjpeg's default Huffman
 * tables. It also writes the 14-byte frame header and the stream's BITMAPINFOHEADER. A Coder walks
 * the mode's MCUs, runs a float DCT on each block, quantises, and Huffman-codes into a BitWriter,
 * while Fault options bend chosen blocks or the payload's tail. WrapAsJfif puts JPEG markers
 * around a payload so DecodeJfifRaw can decode it with libjpeg for comparison, and
 * EncodeBaselineJpeg makes an ordinary libjpeg file.
 */
#include "tests/support/qjpg_writer.h"

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "codec/camera/frame/qjpg_format.h"  // the format's quantisation factors (data, not decoding code)
#include "tests/support/libjpeg_errors.h"

namespace qjpgtest {

namespace {

// ---- layouts --------------------------------------------------------------------------------------

struct ComponentLayout {
  // Blocks of this component in one MCU, across and down.
  int blocksAcross, blocksDown;
  int quant;         // 0 luminance, 1 chrominance
  bool chromaCoded;  // Huffman tables 1 when chromaTables is set
  int divX, divY;    // plane size = W / divX x H / divY
};
struct ModeLayout {
  // MCU size in full-frame pixels and the number of components used.
  int mcuWidth, mcuHeight, count;
  ComponentLayout c[4];
};

// Modes 0 to 3 have four components, one block each per 16 x 16 MCU, each plane half size both
// ways. Mode 4 has three full-size components and an 8 x 8 MCU. Mode 5 has 2 x 2 luminance blocks
// with chrominance halved both ways, and mode 6 has 2 x 1 luminance with chrominance halved
// across. Mode 7 is mode 4 with chrominance coded by tables 1. Any other mode gives zero
// components.
ModeLayout LayoutOf(int mode) {
  switch (mode) {
    case 0:
    case 1:
    case 2:
    case 3:
      return {
          16, 16, 4, {{1, 1, 0, false, 2, 2}, {1, 1, 1, false, 2, 2}, {1, 1, 1, false, 2, 2}, {1, 1, 0, false, 2, 2}}};
    case 4:
      return {8, 8, 3, {{1, 1, 0, false, 1, 1}, {1, 1, 1, false, 1, 1}, {1, 1, 1, false, 1, 1}}};
    case 5:
      return {16, 16, 3, {{2, 2, 0, false, 1, 1}, {1, 1, 1, true, 2, 2}, {1, 1, 1, true, 2, 2}}};
    case 6:
      return {16, 8, 3, {{2, 1, 0, false, 1, 1}, {1, 1, 1, true, 2, 1}, {1, 1, 1, true, 2, 1}}};
    case 7:
      return {8, 8, 3, {{1, 1, 0, false, 1, 1}, {1, 1, 1, true, 1, 1}, {1, 1, 1, true, 1, 1}}};
    default:
      return {0, 0, 0, {}};
  }
}

// Zig-zag position -> natural index, walked along the anti-diagonals.
struct Zigzag {
  int order[64];
  Zigzag() {
    int k = 0;
    // s is the anti-diagonal row + col, 0 to 14. Even diagonals run up from the bottom-left and
    // odd ones down from the top-right, and cells outside 8 x 8 on the later diagonals are
    // skipped, so the order starts 0, 1, 8, 16, 9, 2.
    for (int s = 0; s < 15; ++s) {
      for (int i = 0; i <= s; ++i) {
        const int row = (s % 2 == 0) ? s - i : i, col = s - row;
        if (row < 8 && col < 8) order[k++] = 8 * row + col;
      }
    }
  }
};
const Zigzag kZigzag;

// ---- Huffman tables from libjpeg's defaults --------------------------------------------------------

struct HuffCodeTable {
  uint8_t bits[17];  // entry l = count of length l
  uint8_t val[256];
  int count;
  // Code of each symbol, indexed by symbol value and valid in its low size bits.
  uint16_t code[256];
  int size[256];  // 0: symbol not in the table
};

struct StdTables {
  HuffCodeTable t[4];  // DC 0, AC 0, DC 1, AC 1
  // jpeg_set_defaults installs libjpeg's standard tables; only their bit counts and values are
  // copied, and the codes are rebuilt canonically below.
  StdTables() {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    cinfo.in_color_space = JCS_RGB;
    cinfo.input_components = 3;
    jpeg_set_defaults(&cinfo);
    const JHUFF_TBL* src[4] = {cinfo.dc_huff_tbl_ptrs[0], cinfo.ac_huff_tbl_ptrs[0], cinfo.dc_huff_tbl_ptrs[1],
                               cinfo.ac_huff_tbl_ptrs[1]};
    for (int i = 0; i < 4; ++i) {
      HuffCodeTable& h = t[i];
      // Zeroing leaves size 0 for every symbol the table lacks.
      std::memset(&h, 0, sizeof h);
      std::memcpy(h.bits, src[i]->bits, 17);
      h.count = 0;
      for (int l = 1; l <= 16; ++l) h.count += h.bits[l];
      std::memcpy(h.val, src[i]->huffval, static_cast<size_t>(h.count));
      unsigned code = 0;
      int k = 0;
      // Canonical assignment: codes of one length are consecutive, and moving to the next length
      // shifts the code left one bit, so lengths 2, 2, 3 get 00, 01, 100.
      for (int l = 1; l <= 16; ++l) {
        for (int n = 0; n < h.bits[l]; ++n, ++k, ++code) {
          h.code[h.val[k]] = static_cast<uint16_t>(code);
          h.size[h.val[k]] = l;
        }
        code <<= 1;
      }
    }
    jpeg_destroy_compress(&cinfo);
  }
};
// Built once on first use and shared by every caller.
const StdTables& Tables() {
  static const StdTables tables;
  return tables;
}

// ---- bit writer -------------------------------------------------------------------------------------

struct BitWriter {
  std::vector<uint8_t> out;
  uint32_t acc = 0;
  int n = 0;
  // Writes the low count bits, highest first; a completed 0xFF byte is followed by a 0x00 so it
  // cannot be read as a marker.
  void Put(uint32_t bits, int count) {
    for (int i = count - 1; i >= 0; --i) {
      acc = (acc << 1) | ((bits >> i) & 1);
      if (++n == 8) {
        out.push_back(static_cast<uint8_t>(acc));
        if (acc == 0xFF) out.push_back(0);
        acc = 0;
        n = 0;
      }
    }
  }
  void PadWithOnes() {
    // Fills the last partial byte with 1 bits; if that byte becomes 0xFF it is stuffed like any
    // other.
    if (n > 0) Put(0xFF, 8 - n);
  }
};

// ---- block coder ------------------------------------------------------------------------------------

void ForwardDct(const double s[64], double f[64]) {
  const double pi = std::acos(-1.0);
  for (int v = 0; v < 8; ++v) {
    for (int u = 0; u < 8; ++u) {
      double sum = 0;
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
          sum += (s[8 * y + x] - 128.0) * std::cos((2 * x + 1) * u * pi / 16) * std::cos((2 * y + 1) * v * pi / 16);
      const double cu = u == 0 ? 1 / std::sqrt(2.0) : 1, cv = v == 0 ? 1 / std::sqrt(2.0) : 1;
      f[8 * v + u] = 0.25 * cu * cv * sum;
    }
  }
}

// Bit count of |v|, the JPEG size category: 0 gives 0, 5 gives 3, -3 gives 2.
int BitLength(int v) {
  int a = v < 0 ? -v : v, n = 0;
  while (a) {
    ++n;
    a >>= 1;
  }
  return n;
}

void PutValue(BitWriter& w, const HuffCodeTable& h, int symbol) { w.Put(h.code[symbol], h.size[symbol]); }
void PutMagnitude(BitWriter& w, int v, int size) {
  // Negative values are sent as v - 1 in size bits, so -3 with size 2 gives bits 00 and 3 gives
  // 11; size 0 writes nothing.
  if (size) w.Put(static_cast<uint32_t>(v < 0 ? v - 1 : v) & ((1u << size) - 1), size);
}

struct Coder {
  const PayloadOptions& opt;
  BitWriter w;
  // Blocks coded so far in the frame, counted across components; faultBlock selects by this
  // number.
  long block = 0;
  // Byte offset in out where the frame's last MCU begins; bits still in the accumulator are not
  // counted.
  size_t lastMcuStart = 0;

  // True for the chosen fault on every block when faultBlock is negative, otherwise only on that
  // one block.
  bool FaultHere(Fault f) const { return opt.fault == f && (opt.faultBlock < 0 || opt.faultBlock == block); }

  void CodeBlock(const int q[64], int& pred, const HuffCodeTable& dc, const HuffCodeTable& ac) {
    // The DC difference is limited to ±2047, so its size is at most 11. pred moves by the limited
    // amount so it stays where a decoder's predictor would be: q[0] 3000 after pred 0 sends 2047
    // and leaves pred at 2047.
    int diff = std::clamp(q[0] - pred, -2047, 2047);
    pred += diff;
    const int ds = BitLength(diff);
    if (FaultHere(Fault::InvalidDcCode)) {
      // Nine 1 bits in place of the DC size code; the magnitude bits still follow.
      w.Put(0x1FF, 9);
    } else {
      PutValue(w, dc, ds);
    }
    PutMagnitude(w, diff, ds);
    int last = 0;
    // last is the zig-zag position of the final nonzero AC coefficient, 0 when only DC is nonzero.
    for (int k = 1; k < 64; ++k)
      if (q[kZigzag.order[k]] != 0) last = k;
    // Both faults ignore the block's coefficients; three ZRLs skip 48 zeros, from position 1 to
    // 49.
    if (FaultHere(Fault::RunPast63) || FaultHere(Fault::ZrlAt49)) {
      for (int i = 0; i < 3; ++i) PutValue(w, ac, 0xF0);  // k = 49
      if (opt.fault == Fault::ZrlAt49) {
        PutValue(w, ac, 0xF0);  // to 65: the block ends without EOB
      } else {
        PutValue(w, ac, 0x01);  // a coefficient at 49, k = 50
        PutMagnitude(w, 1, 1);
        PutValue(w, ac, 0xF1);  // run 15 then size 1: past 63
        PutMagnitude(w, 1, 1);
      }
      ++block;
      return;
    }
    // A block with no AC coefficients is sent as a ZRL followed by EOB instead of EOB alone.
    if (last == 0 && FaultHere(Fault::DcOnlyAsZrl)) {
      PutValue(w, ac, 0xF0);
      PutValue(w, ac, 0x00);
      ++block;
      return;
    }
    int run = 0;
    for (int k = 1; k <= last; ++k) {
      const int v = q[kZigzag.order[k]];
      if (v == 0) {
        ++run;
        continue;
      }
      // Runs longer than 15 need one ZRL per 16 zeros: 20 zeros before a 5 give one ZRL, then
      // symbol 0x43 and the bits 101.
      while (run > 15) {
        PutValue(w, ac, 0xF0);
        run -= 16;
      }
      const int s = BitLength(v);
      PutValue(w, ac, (run << 4) | s);
      PutMagnitude(w, v, s);
      run = 0;
    }
    // EOB is sent only when the block stops short of position 63; a nonzero coefficient at 63 ends
    // the block by itself.
    if (last < 63) PutValue(w, ac, 0x00);
    ++block;
  }

  void Encode(const FramePlanes& p) {
    const ModeLayout m = LayoutOf(p.mode);
    const int set = opt.quantSet;
    // Integer division, so only whole MCUs are coded and leftover columns or rows are not.
    const int mcusX = p.width / m.mcuWidth, mcusY = p.height / m.mcuHeight;
    // One DC predictor per component, running across the whole frame with no restarts.
    int pred[4] = {0, 0, 0, 0};
    for (int my = 0; my < mcusY; ++my) {
      for (int mx = 0; mx < mcusX; ++mx) {
        // Recorded just before the first block of the last MCU.
        if (my == mcusY - 1 && mx == mcusX - 1) lastMcuStart = w.out.size();
        for (int c = 0; c < m.count; ++c) {
          const ComponentLayout& cs = m.c[c];
          const int tables = (cs.chromaCoded && opt.chromaTables) ? 1 : 0;
          for (int by = 0; by < cs.blocksDown; ++by) {
            for (int bx = 0; bx < cs.blocksAcross; ++bx) {
              // Block origin inside the component's own plane, which is smaller for subsampled
              // components.
              const int x0 = (mx * cs.blocksAcross + bx) * 8, y0 = (my * cs.blocksDown + by) * 8;
              double s[64], f[64];
              for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) s[8 * y + x] = p.at(c, x0 + x, y0 + y);
              ForwardDct(s, f);
              int q[64];
              for (int i = 0; i < 64; ++i) {
                // Factors are looked up in natural order, matching f; byteTables chooses the byte
                // tables, otherwise the double ones are used.
                const double factor =
                    opt.byteTables ? norvex::QuantSetBytes[set][cs.quant][i] : norvex::QuantSetDouble[set][cs.quant][i];
                int v = static_cast<int>(std::lround(f[i] / factor));
                if (i > 0) v = std::clamp(v, -1023, 1023);
                // dequantised multiplies back and truncates toward zero, so 7 with factor 3.5
                // gives 24.
                if (opt.dequantised) v = static_cast<int>(std::trunc(v * factor));
                // AC values are clamped again after dequantising; DC is bounded only by the
                // difference limit in CodeBlock.
                q[i] = i == 0 ? v : std::clamp(v, -1023, 1023);
              }
              // Table set 1 is t[2] and t[3], set 0 is t[0] and t[1].
              CodeBlock(q, pred[c], Tables().t[2 * tables], Tables().t[2 * tables + 1]);
            }
          }
        }
      }
    }
    // Padding ends the entropy data on a byte boundary before FinishPayload appends anything.
    w.PadWithOnes();
  }
};

std::vector<uint8_t> FinishPayload(std::vector<uint8_t> out, const PayloadOptions& opt) {
  // ZeroPadding adds faultByte zero bytes before the end marker.
  if (opt.fault == Fault::ZeroPadding) out.insert(out.end(), opt.faultByte, 0);
  // The FF D9 end marker is appended unless RemoveEnd is chosen.
  if (opt.fault != Fault::RemoveEnd) {
    out.push_back(0xFF);
    out.push_back(0xD9);
  }
  // Truncate cuts after the marker is added, so a faultByte of size - 1 leaves a lone FF at the
  // end.
  if (opt.fault == Fault::Truncate) out.resize(std::min(out.size(), opt.faultByte));
  if (opt.fault == Fault::InsertEnd) {
    size_t at = std::min(opt.faultByte, out.size());
    // A marker placed right after an FF would split a stuffed FF 00 pair, so it moves one byte on:
    // with faultByte 10 and out[9] equal to FF it goes in at 11.
    if (at > 0 && at < out.size() && out[at - 1] == 0xFF) ++at;  // keep a stuffed pair whole
    const uint8_t end[2] = {0xFF, 0xD9};
    out.insert(out.begin() + static_cast<long>(at), end, end + 2);
  }
  return out;
}

// Rounds to nearest and clamps, so -3.2 gives 0 and 255.6 gives 255.
uint8_t ClampRound(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// JPEG marker fields are big-endian, while the frame header fields use PutU32LE.
void PutU16(std::vector<uint8_t>& o, int v) {
  o.push_back(static_cast<uint8_t>(v >> 8));
  o.push_back(static_cast<uint8_t>(v));
}
void PutU32LE(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

// ---- planes -------------------------------------------------------------------------------------------

FramePlanes MakePlanes(int mode, int width, int height, const uint8_t* fill) {
  // Plane c is W / divX by H / divY, filled with fill[c], or 128 when fill is null; a mode outside
  // 0 to 7 gets no planes.
  const ModeLayout m = LayoutOf(mode);
  FramePlanes p;
  p.mode = mode;
  p.width = width;
  p.height = height;
  p.count = m.count;
  for (int c = 0; c < m.count; ++c) {
    p.planeWidth[c] = width / m.c[c].divX;
    p.planeHeight[c] = height / m.c[c].divY;
    p.plane[c].assign(static_cast<size_t>(p.planeWidth[c]) * p.planeHeight[c], fill ? fill[c] : 128);
  }
  return p;
}

FramePlanes PlanesFromRgb(int mode, const uint8_t* rgb, int width, int height) {
  FramePlanes p = MakePlanes(mode, width, height);
  // rgb holds three bytes per pixel for width * height pixels.
  const size_t n = static_cast<size_t>(width) * height;
  std::vector<double> y(n), cb(n), cr(n);
  for (size_t i = 0; i < n; ++i) {
    const double r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];
    // Full-range BT.601 conversion as in JFIF: mid-grey 128, 128, 128 gives Y 128 and both chroma
    // values 128.
    y[i] = 0.299 * r + 0.587 * g + 0.114 * b;
    cb[i] = -0.168736 * r - 0.331264 * g + 0.5 * b + 128;
    cr[i] = 0.5 * r - 0.418688 * g - 0.081312 * b + 128;
  }
  for (size_t i = 0; i < n; ++i) p.plane[0][i] = ClampRound(y[i]);
  // Each chroma sample is the box average of the dx x dy pixels it covers: 2 x 2 in mode 5, 2 x 1
  // in mode 6, 1 x 1 in modes 4 and 7.
  const int dx = width / p.planeWidth[1], dy = height / p.planeHeight[1];
  for (int py = 0; py < p.planeHeight[1]; ++py) {
    for (int px = 0; px < p.planeWidth[1]; ++px) {
      double sb = 0, sr = 0;
      for (int j = 0; j < dy; ++j)
        for (int i = 0; i < dx; ++i) {
          const size_t k = static_cast<size_t>(py * dy + j) * width + px * dx + i;
          sb += cb[k];
          sr += cr[k];
        }
      p.at(1, px, py) = ClampRound(sb / (dx * dy));
      p.at(2, px, py) = ClampRound(sr / (dx * dy));
    }
  }
  return p;
}

FramePlanes PlanesFromCells(int mode, const uint8_t* rgbg, int width, int height) {
  FramePlanes p = MakePlanes(mode, width, height);
  // R = 1.0562 Y + -0.0467 cb + 1.3913 cr;  G = 1.0329 Y - 0.3669 cb - 0.6957 cr;  B = 0.9756 Y + 1.7561 cb
  // (cb, cr = Cb - 128, Cr - 128); second G = 1.778 Y2 - 0.5 R - 0.222222 B.
  const double a[3][3] = {{1.0562, -0.0467, 1.3913}, {1.0329, -0.3669, -0.6957}, {0.9756, 1.7561, 0}};
  const auto det3 = [](const double m[3][3]) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  };
  const double d = det3(a);
  // One four-byte cell of R, G, B and second G per 2 x 2 pixels; the planes of modes 0 to 3 have
  // exactly one sample per cell.
  const size_t cells = static_cast<size_t>(width / 2) * (height / 2);
  for (size_t i = 0; i < cells; ++i) {
    const double rhs[3] = {double(rgbg[4 * i]), double(rgbg[4 * i + 1]), double(rgbg[4 * i + 2])};
    double sol[3];
    for (int k = 0; k < 3; ++k) {  // Cramer's rule
      double m[3][3];
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[r][c] = c == k ? rhs[r] : a[r][c];
      // Each unknown is the determinant with its column replaced by the cell's R, G, B, divided by
      // the determinant of the matrix.
      sol[k] = det3(m) / d;
    }
    // sol holds Y, cb and cr; chroma is moved back to its 128 offset.
    p.plane[0][i] = ClampRound(sol[0]);
    p.plane[1][i] = ClampRound(sol[1] + 128);
    p.plane[2][i] = ClampRound(sol[2] + 128);
    // The second-G formula solved for Y2: (G2 + 0.5 R + 0.222222 B) / 1.778.
    p.plane[3][i] = ClampRound((rgbg[4 * i + 3] + 0.5 * rhs[0] + 0.222222 * rhs[2]) / 1.778);
  }
  return p;
}

std::vector<uint8_t> SmoothRgb(int width, int height) {
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      // Red ramps from 40 toward 220 across the image and green from 60 toward 200 down it. Blue
      // swings 90 around 128 along the diagonals, so every channel varies smoothly.
      p[0] = ClampRound(40 + 180.0 * x / width);
      p[1] = ClampRound(60 + 140.0 * y / height);
      p[2] = ClampRound(128 + 90 * std::sin((x + y) * 0.05));
    }
  }
  return rgb;
}

// Bytes of the block decoders' layout: modes 0 to 3 take one byte per pixel in a 2 x 2 mosaic and
// mode 5 takes full luminance plus two quarter planes. Mode 6 takes two bytes per pixel and every
// other mode three.
size_t LayoutSize(int mode, int width, int height) {
  const size_t n = static_cast<size_t>(width) * height;
  switch (mode) {
    case 0:
    case 1:
    case 2:
    case 3:
      return n;
    case 5:
      return n + 2 * (static_cast<size_t>(width / 2) * (height / 2));
    case 6:
      return 2 * n;
    default:
      return 3 * n;
  }
}

namespace {
// Byte offset in the block decoders' layout of sample (x, y) of component c.
size_t LayoutOffset(int mode, int width, int height, int c, int x, int y) {
  const size_t W = width, H = height;
  switch (mode) {
    case 0:
    case 1:
    case 2:
    case 3:
      // Modes 0 to 3: component 0 sits at even rows and columns, 1 at even rows and odd columns, 2
      // at odd rows and even columns, 3 at odd rows and columns.
      return (2 * static_cast<size_t>(y) + (c >= 2)) * W + 2 * x + (c == 1 || c == 3);
    case 4:
      // Mode 4: three interleaved bytes per pixel.
      return (y * W + x) * 3 + c;
    case 5:
      // Mode 5: planar luminance, then component 1's quarter plane, then component 2's.
      return c == 0 ? y * W + x : W * H + (c == 2 ? (W / 2) * (H / 2) : 0) + y * (W / 2) + x;
    case 6:
      // Mode 6: rows of 2W bytes with luminance at even bytes and components 1 and 2 at bytes 4x +
      // 1 and 4x + 3, so each pixel pair reads Y C1 Y C2.
      return y * 2 * W + (c == 0 ? 2 * static_cast<size_t>(x) : 4 * static_cast<size_t>(x) + (c == 1 ? 1 : 3));
    default:
      // Other modes: three full planes one after another.
      return c * W * H + y * W + x;
  }
}
}  // namespace

std::vector<uint8_t> LayoutPlanes(const FramePlanes& p) {
  // Bytes that no component reaches stay zero.
  std::vector<uint8_t> out(LayoutSize(p.mode, p.width, p.height), 0);
  for (int c = 0; c < p.count; ++c)
    for (int y = 0; y < p.planeHeight[c]; ++y)
      for (int x = 0; x < p.planeWidth[c]; ++x) out[LayoutOffset(p.mode, p.width, p.height, c, x, y)] = p.at(c, x, y);
  return out;
}

// The inverse of LayoutPlanes, reading a buffer of LayoutSize bytes.
FramePlanes SplitLayout(int mode, const uint8_t* buffer, int width, int height) {
  FramePlanes p = MakePlanes(mode, width, height);
  for (int c = 0; c < p.count; ++c)
    for (int y = 0; y < p.planeHeight[c]; ++y)
      for (int x = 0; x < p.planeWidth[c]; ++x) p.at(c, x, y) = buffer[LayoutOffset(mode, width, height, c, x, y)];
  return p;
}

// ---- payload, frame, stream -----------------------------------------------------------------------------

std::vector<uint8_t> EncodePayload(const FramePlanes& planes, const PayloadOptions& options) {
  // Coder members in order: options, an empty writer, block 0, lastMcuStart 0.
  Coder coder{options, {}, 0, 0};
  coder.Encode(planes);
  return FinishPayload(std::move(coder.w.out), options);
}

// Encodes the frame again only to learn where its last MCU begins in the entropy data, before
// FinishPayload changes anything.
size_t LastMcuStart(const FramePlanes& planes, const PayloadOptions& options) {
  Coder coder{options, {}, 0, 0};
  coder.Encode(planes);
  return coder.lastMcuStart;
}

uint32_t FrameFlags(int mode, int quantSet, uint32_t extra) {
  // Mode starts at bit 7 and quant set at bit 11, ORed into extra: mode 5 with set 2 gives 0x1280.
  return extra | (static_cast<uint32_t>(mode) << 7) | (static_cast<uint32_t>(quantSet) << 11);
}

std::vector<uint8_t> MakeFrame(const std::vector<uint8_t>& payload, uint32_t flags, uint16_t toneLevel,
                               uint16_t coringGain, uint16_t autoLevelThreshold, long payloadLength) {
  // A 14-byte header precedes the payload: the length, the flags, then three 16-bit words, all
  // little-endian.
  std::vector<uint8_t> f(14 + payload.size());
  // A negative payloadLength writes the payload's real size; any other value is written as given.
  PutU32LE(&f[0], payloadLength < 0 ? static_cast<uint32_t>(payload.size()) : static_cast<uint32_t>(payloadLength));
  PutU32LE(&f[4], flags);
  const uint16_t words[3] = {toneLevel, coringGain, autoLevelThreshold};
  for (int i = 0; i < 3; ++i) {
    f[8 + 2 * i] = static_cast<uint8_t>(words[i]);
    f[9 + 2 * i] = static_cast<uint8_t>(words[i] >> 8);
  }
  std::copy(payload.begin(), payload.end(), f.begin() + 14);
  return f;
}

BITMAPINFOHEADER MakeStreamFormat(int width, int height, uint32_t openFlags, uint32_t mode, uint32_t quantSet) {
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = 24;
  h.biCompression = MakeFourCC('Q', 'J', 'P', 'G');
  h.biSizeImage = static_cast<DWORD>(width * height * 3);
  // The open flags go in biXPelsPerMeter, and the mode with the quant set shifted by 16 goes in
  // biYPelsPerMeter.
  h.biXPelsPerMeter = static_cast<LONG>(openFlags);
  h.biYPelsPerMeter = static_cast<LONG>(mode | (quantSet << 16));
  return h;
}

void FrameSizeFor(int width, int height, uint32_t openFlags, int* frameWidth, int* frameHeight) {
  *frameWidth = width;
  *frameHeight = height;
  // Bit 1 doubles both sides and takes precedence over bit 8, which scales the width by 10/11 and
  // the height by 5/6: 352 x 288 becomes 320 x 240.
  if (openFlags & 1) {
    *frameWidth = 2 * width;
    *frameHeight = 2 * height;
  } else if (openFlags & 8) {
    *frameWidth = 10 * width / 11;
    *frameHeight = 5 * height / 6;
  }
}

ExactBuffer ExactCopy(const std::vector<uint8_t>& bytes) {
  ExactBuffer b;
  b.size = bytes.size();
  // Exactly size bytes are allocated, or one byte for empty input while size stays 0.
  b.data.reset(new uint8_t[bytes.empty() ? 1 : bytes.size()]);
  std::copy(bytes.begin(), bytes.end(), b.data.get());
  return b;
}

// ---- JFIF wrapper and libjpeg ----------------------------------------------------------------------------

std::vector<uint8_t> WrapAsJfif(const std::vector<uint8_t>& payload, int mode, int width, int height, int quantSet,
                                bool chromaTables, bool unitTables) {
  const ModeLayout m = LayoutOf(mode);
  // Modes 0 to 3 are declared as a W/2 x H/2 image of four components with factors 1 x 1, so one
  // MCU holds one block of each, as the Coder writes them.
  const bool mosaic = mode <= 3;
  std::vector<uint8_t> o;
  o.reserve(1024 + payload.size());
  PutU16(o, 0xFFD8);
  // DQT: the byte tables of the set, zig-zag order.
  PutU16(o, 0xFFDB);
  // Length 132: two tables, each one id byte and 64 eight-bit values.
  PutU16(o, 2 + 2 * 65);
  for (int t = 0; t < 2; ++t) {
    o.push_back(static_cast<uint8_t>(t));
    // Tables are stored in zig-zag order, so position k takes natural index order[k]; unitTables
    // writes all ones.
    for (int k = 0; k < 64; ++k) o.push_back(unitTables ? 1 : norvex::QuantSetBytes[quantSet][t][kZigzag.order[k]]);
  }
  // SOF0 with the mode's components; the mosaic is four W/2 x H/2 components.
  PutU16(o, 0xFFC0);
  PutU16(o, 8 + 3 * m.count);
  o.push_back(8);
  PutU16(o, mosaic ? height / 2 : height);
  PutU16(o, mosaic ? width / 2 : width);
  o.push_back(static_cast<uint8_t>(m.count));
  for (int c = 0; c < m.count; ++c) {
    o.push_back(static_cast<uint8_t>(c + 1));
    // Only component 0 of a non-mosaic mode carries the luminance sampling factors; the rest are 1
    // x 1, which gives the same blocks per MCU as LayoutOf.
    const int h = (c == 0 && !mosaic) ? m.c[0].blocksAcross : 1, v = (c == 0 && !mosaic) ? m.c[0].blocksDown : 1;
    o.push_back(static_cast<uint8_t>(h << 4 | v));
    o.push_back(static_cast<uint8_t>(m.c[c].quant));
  }
  // DHT: the four Annex K tables.
  const int classId[4] = {0x00, 0x10, 0x01, 0x11};
  // classId holds the class in the high nibble (0 DC, 1 AC) and the table id in the low one, in
  // the same order as StdTables.
  for (int i = 0; i < 4; ++i) {
    const HuffCodeTable& h = Tables().t[i];
    PutU16(o, 0xFFC4);
    PutU16(o, 2 + 1 + 16 + h.count);
    o.push_back(static_cast<uint8_t>(classId[i]));
    o.insert(o.end(), h.bits + 1, h.bits + 17);
    o.insert(o.end(), h.val, h.val + h.count);
  }
  // SOS with the mode's table selectors.
  PutU16(o, 0xFFDA);
  PutU16(o, 6 + 2 * m.count);
  o.push_back(static_cast<uint8_t>(m.count));
  for (int c = 0; c < m.count; ++c) {
    o.push_back(static_cast<uint8_t>(c + 1));
    // 0x11 picks DC and AC table 1 and 0x00 picks table 0, the same choice the Coder made.
    o.push_back((m.c[c].chromaCoded && chromaTables) ? 0x11 : 0x00);
  }
  o.push_back(0);  // Ss, Se, Ah/Al of a baseline scan
  o.push_back(63);
  o.push_back(0);
  // The payload's own FF D9, if FinishPayload left one, ends the file.
  o.insert(o.end(), payload.begin(), payload.end());
  return o;
}

RawDecode DecodeJfifRaw(const std::vector<uint8_t>& jfif, int mode, int width, int height) {
  RawDecode result;
  result.planes = MakePlanes(mode, width, height);
  // Component buffers of whole iMCU rows, allocated before setjmp so that nothing is skipped by longjmp.
  std::vector<std::vector<uint8_t>> buffers(4);
  std::vector<std::vector<JSAMPROW>> rows(4);
  jpeg_decompress_struct cinfo;
  jpegpeer::ErrorManager err;
  jpegpeer::UseErrorManager(cinfo, err);
  // Any libjpeg error longjmps here with its message; the decoder is destroyed and the planes keep
  // the fill MakePlanes gave them.
  if (setjmp(err.jump)) {
    result.message = err.message;
    jpeg_destroy_decompress(&cinfo);
    return result;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, jfif.data(), static_cast<unsigned long>(jfif.size()));
  jpeg_read_header(&cinfo, TRUE);
  // Raw output gives each component at its own coded size with no colour conversion or upsampling;
  // the integer DCT is chosen.
  cinfo.raw_data_out = TRUE;
  cinfo.dct_method = JDCT_ISLOW;
  cinfo.do_fancy_upsampling = FALSE;
  jpeg_start_decompress(&cinfo);
  const int nc = cinfo.num_components;
  // Whole iMCU rows, rounded up: height 240 with a maximum vertical factor of 2 gives 15.
  const int imcuRows =
      static_cast<int>((cinfo.output_height + cinfo.max_v_samp_factor * 8 - 1) / (cinfo.max_v_samp_factor * 8));
  size_t stride[4] = {};
  for (int c = 0; c < nc && c < 4; ++c) {
    const jpeg_component_info& ci = cinfo.comp_info[c];
    // Each row is the blocks' width plus 16 spare bytes.
    stride[c] = ci.width_in_blocks * 8 + 16;
    const size_t total = static_cast<size_t>(imcuRows) * ci.v_samp_factor * 8;
    buffers[c].assign(stride[c] * total, 0);
    rows[c].resize(total);
    for (size_t r = 0; r < total; ++r) rows[c][r] = buffers[c].data() + r * stride[c];
  }
  for (int row = 0; row < imcuRows; ++row) {
    JSAMPARRAY planes[4];
    for (int c = 0; c < nc && c < 4; ++c) planes[c] = rows[c].data() + row * cinfo.comp_info[c].v_samp_factor * 8;
    // Each call returns one iMCU row of max_v_samp_factor * 8 lines, filling v_samp_factor * 8
    // rows of each component.
    jpeg_read_raw_data(&cinfo, planes, static_cast<JDIMENSION>(cinfo.max_v_samp_factor * 8));
  }
  jpeg_finish_decompress(&cinfo);
  result.warnings = static_cast<int>(err.pub.num_warnings);
  // message holds the last warning kept by KeepMessage, or stays empty if there was none.
  result.message = err.message;
  FramePlanes& p = result.planes;
  for (int c = 0; c < p.count && c < nc; ++c)
    for (int y = 0; y < p.planeHeight[c]; ++y)
      for (int x = 0; x < p.planeWidth[c]; ++x) p.at(c, x, y) = buffers[c][y * stride[c] + x];
  // Success means libjpeg found as many components as the mode has.
  result.ok = nc == p.count;
  jpeg_destroy_decompress(&cinfo);
  return result;
}

std::vector<uint8_t> EncodeBaselineJpeg(const uint8_t* rgb, int width, int height, int quality) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &mem, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  // TRUE limits the quantisation values to 8 bits, as baseline requires.
  jpeg_set_quality(&cinfo, quality, TRUE);
  // With optimisation off the standard Huffman tables are used, and no restart markers are
  // written.
  cinfo.optimize_coding = FALSE;
  cinfo.restart_interval = 0;
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rgb + static_cast<size_t>(cinfo.next_scanline) * width * 3);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::vector<uint8_t> out(mem, mem + size);
  jpeg_destroy_compress(&cinfo);
  // jpeg_mem_dest allocated the buffer; the bytes are copied out before it is freed.
  free(mem);
  return out;
}

}  // namespace qjpgtest
