// Picture kernels (converters, frame copies, zooms, row flip) with fuzzed sizes against buffers of exactly
// the size their contract gives, and the fast row kernels and inverse DCT against their plain references.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codec/color/convert/planar_convert.h"
#include "codec/color/convert/yuv_rows.h"
#include "codec/core/color_tables.h"
#include "codec/core/cpu_features.h"
#include "codec/core/inverse_dct.h"
#include "codec/norvex.h"
#include "fuzz/support/fuzz_input.h"

namespace norvex::fuzz::kernels {
namespace {

using Bytes = std::vector<uint8_t>;

// Any non-positive side gives 0 bytes, so sizes outside a routine's contract get an empty block
// instead of a wrapped size_t; Plane(-2, 5) is 0, Plane(3, 4) is 12.
size_t Plane(int64_t w, int64_t h) { return w > 0 && h > 0 ? size_t(w) * size_t(h) : 0; }
// Chroma sides are halved with truncation, so odd sizes lose the last column or row: I420(5, 3) is
// 15 + 2 * Plane(2, 1) = 19, and width 1 gives empty chroma planes.
size_t I420(int64_t w, int64_t h) { return Plane(w, h) + 2 * Plane(w / 2, h / 2); }
size_t I422(int64_t w, int64_t h) { return Plane(w, h) + 2 * Plane(w / 2, h); }
// Rows take BGR24Stride(w) bytes each, not 3 * w, and the size is 0 for any non-positive side,
// like Plane.
size_t BGR24Bitmap(int64_t w, int64_t h) { return w > 0 && h > 0 ? size_t(norvex::BGR24Stride(w)) * size_t(h) : 0; }

using Kernel = void (*)(uint8_t*, const uint8_t*, int32_t, int32_t);
using Copy = void (*)(uint8_t*, const uint8_t*, uint32_t, uint32_t);

// In each table entry exactly one of kernel and copy is set; in and out give the exact source and
// destination byte counts for a w by h picture.
struct Routine {
  Kernel kernel;
  Copy copy;
  size_t (*in)(int64_t w, int64_t h);
  size_t (*out)(int64_t w, int64_t h);
};

// Each entry needs both size functions, because RunRoutine sizes its blocks only from them.
const Routine kRoutines[] = {
    {norvex::GreyToBGR24, nullptr, Plane, BGR24Bitmap},
    {norvex::Yuv420ToBGR24, nullptr, I420, BGR24Bitmap},
    {norvex::Yuv422ToBGR24, nullptr, I422, BGR24Bitmap},
    {norvex::Yuv444ToBGR24, nullptr, [](int64_t w, int64_t h) { return 3 * Plane(w, h); }, BGR24Bitmap},
    {norvex::I422ToI420, nullptr, I422, I420},
    {norvex::YUV444ToI420, nullptr, [](int64_t w, int64_t h) { return 3 * Plane(w, h); }, I420},
    {norvex::GreyToI420, nullptr, Plane, I420},
    {norvex::YUV444ToYUY2, nullptr, [](int64_t w, int64_t h) { return 3 * Plane(w, h); },
     [](int64_t w, int64_t h) { return 2 * Plane(w, h); }},
    {norvex::I422ToYUY2, nullptr, I422, [](int64_t w, int64_t h) { return 2 * Plane(w, h); }},
    {norvex::I420ToYUY2, nullptr, I420, [](int64_t w, int64_t h) { return 2 * Plane(w, h); }},
    {norvex::GreyToYUY2, nullptr, Plane, [](int64_t w, int64_t h) { return 2 * Plane(w, h); }},
    {nullptr, DDCopy_YV12toYUY2, I420, [](int64_t w, int64_t h) { return 2 * Plane(w, h); }},
    {nullptr, DDCopy_I420toYUY2, I420, [](int64_t w, int64_t h) { return 2 * Plane(w, h); }},
    {nullptr, DDCopy_UYVYtoYUY2, [](int64_t w, int64_t h) { return 2 * Plane(w, h); },
     [](int64_t w, int64_t h) { return 2 * Plane(w, h); }},
    {nullptr, DDCopy_YV12toRGB, I420, [](int64_t w, int64_t h) { return 3 * Plane(w, h); }},
    {nullptr, DDCopy_I420toRGB, I420, [](int64_t w, int64_t h) { return 3 * Plane(w, h); }},
    {nullptr, DDCopy_UYVYtoRGB, [](int64_t w, int64_t h) { return 2 * Plane(w, h); },
     [](int64_t w, int64_t h) { return 3 * Plane(w, h); }},
    {nullptr, DDCopy_YUY2toRGB, [](int64_t w, int64_t h) { return 2 * Plane(w, h); },
     [](int64_t w, int64_t h) { return 3 * Plane(w, h); }},
    {ZOOM2X, nullptr, Plane, [](int64_t w, int64_t h) { return 4 * Plane(w, h); }},
    {ZOOM2XHPFYV12, nullptr, I420, [](int64_t w, int64_t h) { return 4 * I420(w, h); }},
    {ZOOM2XHPHYV12, nullptr, I420, [](int64_t w, int64_t h) { return 4 * I420(w, h); }},
    {rgbx2_24, nullptr, [](int64_t w, int64_t h) { return 3 * Plane(w, h); },
     [](int64_t w, int64_t h) { return 12 * Plane(w, h); }},
    {rgbx2_16, nullptr, [](int64_t w, int64_t h) { return 2 * Plane(w, h); },
     [](int64_t w, int64_t h) { return 8 * Plane(w, h); }},
};
constexpr int kRoutineCount = sizeof(kRoutines) / sizeof(kRoutines[0]);

// An empty block is passed as nullptr, so a routine given a zero size always sees a null pointer
// and never an address that happens to be non-null.
uint8_t* DataOrNull(Bytes& b) { return b.empty() ? nullptr : b.data(); }

// One routine on a picture of fuzzed size; the input and output blocks are exactly as large as the caller
// must make them (for sizes outside a routine's contract, the floor of the layout's plane sizes).
void RunRoutine(FuzzInput& in) {
  const Routine& r = kRoutines[in.Byte() % kRoutineCount];
  // The ranges reach negative and zero sizes, which go to the signed kernels with empty blocks.
  const int32_t w = in.Range(-2, 740), h = in.Range(-2, 70);
  const bool copy = r.copy != nullptr;
  // A negative size cast to uint32_t would be huge while its blocks are empty, so the copies are
  // only run on sizes of 0 and up.
  if (copy && (w < 0 || h < 0)) return;  // the copies take unsigned sizes
  Bytes src = in.Block(r.in(w, h));
  Bytes dst(r.out(w, h));
  if (copy)
    r.copy(DataOrNull(dst), DataOrNull(src), uint32_t(w), uint32_t(h));
  else
    r.kernel(DataOrNull(dst), DataOrNull(src), w, h);
}

// YUVToRGB: planes of the kind (any other kind is 4:2:0) into a bitmap of the size the header it fills
// announces; with no bitmap only the header is written.
void RunYuvToRgb(FuzzInput& in) {
  // Kinds -1 and 4 lie outside 0..3 and are sized as 4:2:0, the layout YUVToRGB falls back to.
  const int32_t kind = in.Range(-1, 4), w = in.Range(-2, 400), h = in.Range(-2, 70);
  const bool headerOnly = in.Flag();
  // Indexed by kind: 0 is 4:2:0, 1 is 4:2:2, 2 is three full planes, 3 is one full plane.
  size_t (*const planes[4])(int64_t, int64_t) = {I420, I422, [](int64_t x, int64_t y) { return 3 * Plane(x, y); },
                                                 Plane};
  Bytes src = in.Block(planes[kind >= 0 && kind <= 3 ? kind : 0](w, h));
  BITMAPINFOHEADER header{};
  // With no bitmap the call must still succeed and fill the header, for every size including
  // negative ones.
  FUZZ_CHECK(YUVToRGB(DataOrNull(src), nullptr, &header, w, h, kind) == 1);
  FUZZ_CHECK(header.biWidth == w && header.biHeight == h && header.biBitCount == 24);
  if (headerOnly) return;
  Bytes dst(BGR24Bitmap(w, h));
  // For positive sizes the header must announce exactly the block that is then passed, so the
  // second call can write no further.
  FUZZ_CHECK(w <= 0 || h <= 0 || header.biSizeImage == dst.size());
  // The second call's result is not checked; any write past dst is what is looked for.
  YUVToRGB(DataOrNull(src), dst.empty() ? nullptr : dst.data(), &header, w, h, kind);
}

void RunFlip(FuzzInput& in) {
  const int32_t w = in.Range(-4, 300), h = in.Range(-4, 64), bpp = in.Range(-1, 4);
  // Any non-positive width, height or bpp gives an empty block and a nullptr picture.
  Bytes picture = in.Block(w > 0 && h > 0 && bpp > 0 ? size_t(w) * h * bpp : 0);
  Bytes twice = picture;
  norvex::FlipImageRows(DataOrNull(twice), w, h, bpp);
  norvex::FlipImageRows(DataOrNull(twice), w, h, bpp);
  // A flip applied twice must give back the original bytes, which also holds for the empty cases.
  FUZZ_CHECK(twice == picture);
}

// Each dispatching row kernel gives the bytes of its plain reference.
void RunRowKernels(FuzzInput& in) {
  // The width is made even: 399 becomes 398.
  const size_t w = size_t(in.Range(0, 400)) & ~size_t{1};
  const Bytes y0 = in.Block(w), y1 = in.Block(w), cb = in.Block(w), cr = in.Block(w), packed = in.Block(2 * w);
  // a1 and b1 take the second output row of the two-row calls.
  Bytes a(3 * w), b(3 * w), a1(3 * w), b1(3 * w);
  // Both outputs are zeroed first, so bytes that one kernel leaves unwritten and the other writes
  // still show up as a mismatch.
  auto same = [&](auto fast, auto plain) {
    std::memset(a.data(), 0, a.size());
    std::memset(b.data(), 0, b.size());
    fast(a.data());
    plain(b.data());
    FUZZ_CHECK(a == b);
  };
  // The blocks have been taken from the input before this return, so empty rows use up the same
  // bytes as wide ones.
  if (w == 0) return;
  norvex::YuvRowsToBGR24(a.data(), a1.data(), y0.data(), y1.data(), cb.data(), cr.data(), w);
  norvex::YuvRowsToBGR24C(b.data(), b1.data(), y0.data(), y1.data(), cb.data(), cr.data(), w);
  FUZZ_CHECK(a == b && a1 == b1);
  // With nullptr for the second rows, the single-row path is compared.
  same([&](uint8_t* d) { norvex::YuvRowsToBGR24(d, nullptr, y0.data(), nullptr, cb.data(), cr.data(), w); },
       [&](uint8_t* d) { norvex::YuvRowsToBGR24C(d, nullptr, y0.data(), nullptr, cb.data(), cr.data(), w); });
  same([&](uint8_t* d) { norvex::Yuv444RowToBGR24(d, y0.data(), cb.data(), cr.data(), w); },
       [&](uint8_t* d) { norvex::Yuv444RowToBGR24C(d, y0.data(), cb.data(), cr.data(), w); });
  same([&](uint8_t* d) { norvex::GreyRowToBGR24(d, y0.data(), w); },
       [&](uint8_t* d) { norvex::GreyRowToBGR24C(d, y0.data(), w); });
  same([&](uint8_t* d) { norvex::Yuy2RowToBGR24(d, packed.data(), w); },
       [&](uint8_t* d) { norvex::Yuy2RowToBGR24C(d, packed.data(), w); });
  same([&](uint8_t* d) { norvex::UyvyRowToBGR24(d, packed.data(), w); },
       [&](uint8_t* d) { norvex::UyvyRowToBGR24C(d, packed.data(), w); });
  Bytes yuy2a(2 * w), yuy2b(2 * w);
  norvex::PlanarRowToYuy2(yuy2a.data(), y0.data(), cb.data(), cr.data(), w);
  norvex::PlanarRowToYuy2C(yuy2b.data(), y0.data(), cb.data(), cr.data(), w);
  FUZZ_CHECK(yuy2a == yuy2b);
}

// Dequantised coefficients as the decoders form them (a coefficient of up to 16 bits times a quantiser
// byte), or any 32-bit values.
void RunInverseDct(FuzzInput& in) {
  int32_t coef[64], plain[64], fast[64];
  // quant runs from 1 to 256; a byte of 255 gives 256, which chooses raw 32-bit coefficients.
  const int32_t quant = in.Byte() + 1;
  if (quant == 256)
    for (int32_t& c : coef) c = int32_t(in.Bytes(4));
  else
    for (int32_t& c : coef) c = int32_t(int16_t(in.Bytes(2))) * quant;
  norvex::InverseDct8x8C(coef, plain);
  // The kernel picked for this CPU must match the C reference bit for bit.
  norvex::InverseDctKernelsFor(norvex::CpuFeatures()).inverseDct8x8(coef, fast);
  FUZZ_CHECK(std::memcmp(plain, fast, sizeof plain) == 0);
}

}  // namespace

// One fuzz input, as the kernels_fuzz target runs it (also replayed by the regression tests).
inline void Run(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  // Only a first byte that leaves 4 modulo 5 reaches RunYuvToRgb.
  switch (in.Byte() % 5) {
    case 0:
      RunRoutine(in);
      break;
    case 1:
      RunFlip(in);
      break;
    case 2:
      RunRowKernels(in);
      break;
    case 3:
      RunInverseDct(in);
      break;
    default:
      RunYuvToRgb(in);
      break;
  }
}

}  // namespace norvex::fuzz::kernels
