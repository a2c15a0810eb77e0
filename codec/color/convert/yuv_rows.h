// Row kernels shared by the planar converters and the YUV copies: one picture row (or a pair of rows
// sharing one chroma row) from YUV to BGR24 or YUY2. Widths are in pixels; chroma rows hold one
// sample per pixel pair unless the name says 444. Each kernel has a C form (the table formula, look-up
// by look-up, the reference) and an entry through YuvRowDsp, filled at start-up with the forms of the
// processor's tier, which give the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace norvex {

// The family's table, one entry a kernel above.
struct YuvRowKernels {
  void (*yuvRowsToBGR24)(uint8_t* dst0, uint8_t* dst1, const uint8_t* y0, const uint8_t* y1, const uint8_t* cb,
                         const uint8_t* cr, size_t width);
  void (*yuv444RowToBGR24)(uint8_t* dst, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, size_t width);
  void (*greyRowToBGR24)(uint8_t* dst, const uint8_t* y, size_t width);
  void (*yuy2RowToBGR24)(uint8_t* dst, const uint8_t* src, size_t width);
  void (*uyvyRowToBGR24)(uint8_t* dst, const uint8_t* src, size_t width);
  void (*planarRowToYuy2)(uint8_t* dst, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, size_t width);
  void (*yuv444RowToYuy2)(uint8_t* dst, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, size_t width);
  void (*mean2x2Row)(uint8_t* dst, const uint8_t* a, const uint8_t* b, size_t width);
  void (*uyvyRowToYuy2)(uint8_t* dst, const uint8_t* src, size_t width);
};
YuvRowKernels YuvRowKernelsFor(uint32_t features);
extern YuvRowKernels YuvRowDsp;
void InitYuvRowKernels();

// Two luma rows sharing one chroma row (4:2:0); y1/dst1 null converts y0 alone (4:2:2). width even.
inline void YuvRowsToBGR24(uint8_t* dst0, uint8_t* dst1, const uint8_t* y0, const uint8_t* y1, const uint8_t* cb,
                           const uint8_t* cr, size_t width) {
  YuvRowDsp.yuvRowsToBGR24(dst0, dst1, y0, y1, cb, cr, width);
}
inline void Yuv444RowToBGR24(uint8_t* dst, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, size_t width) {
  YuvRowDsp.yuv444RowToBGR24(dst, y, cb, cr, width);
}
inline void GreyRowToBGR24(uint8_t* dst, const uint8_t* y, size_t width) { YuvRowDsp.greyRowToBGR24(dst, y, width); }
// Packed rows of 2·width bytes: YUY2 (Y0 Cb Y1 Cr) and UYVY (Cb Y0 Cr Y1). width even.
inline void Yuy2RowToBGR24(uint8_t* dst, const uint8_t* src, size_t width) {
  YuvRowDsp.yuy2RowToBGR24(dst, src, width);
}
inline void UyvyRowToBGR24(uint8_t* dst, const uint8_t* src, size_t width) {
  YuvRowDsp.uyvyRowToBGR24(dst, src, width);
}
// Y(2k) Cb(k) Y(2k+1) Cr(k) for every pixel pair. width even.
inline void PlanarRowToYuy2(uint8_t* dst, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, size_t width) {
  YuvRowDsp.planarRowToYuy2(dst, y, cb, cr, width);
}
// 4:4:4 rows to YUY2: the even pixel's chroma serves the pair. width even.
inline void Yuv444RowToYuy2(uint8_t* dst, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, size_t width) {
  YuvRowDsp.yuv444RowToYuy2(dst, y, cb, cr, width);
}
// Truncated mean of each 2 x 2 cell of rows a and b: width / 2 samples. width even.
inline void Mean2x2Row(uint8_t* dst, const uint8_t* a, const uint8_t* b, size_t width) {
  YuvRowDsp.mean2x2Row(dst, a, b, width);
}

// UYVY to YUY2: the bytes of each pair swapped. width even.
inline void UyvyRowToYuy2(uint8_t* dst, const uint8_t* src, size_t width) { YuvRowDsp.uyvyRowToYuy2(dst, src, width); }

// The C forms.
void YuvRowsToBGR24C(uint8_t* dst0, uint8_t* dst1, const uint8_t* y0, const uint8_t* y1, const uint8_t* cb,
                     const uint8_t* cr, size_t width);
void Yuv444RowToBGR24C(uint8_t* dst, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, size_t width);
void GreyRowToBGR24C(uint8_t* dst, const uint8_t* y, size_t width);
void Yuy2RowToBGR24C(uint8_t* dst, const uint8_t* src, size_t width);
void UyvyRowToBGR24C(uint8_t* dst, const uint8_t* src, size_t width);
void PlanarRowToYuy2C(uint8_t* dst, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, size_t width);
void Yuv444RowToYuy2C(uint8_t* dst, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, size_t width);
void Mean2x2RowC(uint8_t* dst, const uint8_t* a, const uint8_t* b, size_t width);
void UyvyRowToYuy2C(uint8_t* dst, const uint8_t* src, size_t width);

}  // namespace norvex
