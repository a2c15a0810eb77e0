// Row kernels shared by the planar converters and the YUV copies: one picture row (or a pair of rows
// sharing one chroma row) from YUV to BGR24 or YUY2. Widths are in pixels; chroma rows hold one
// sample per pixel pair unless the name says 444. Each kernel has a plain reference (the table
// formula, look-up by look-up) and a dispatching entry that may take a vector path giving the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace norvex {

// Two luma rows sharing one chroma row (4:2:0); y1/dst1 null converts y0 alone (4:2:2). width even.
void YuvRowsToBGR24(uint8_t* dst0, uint8_t* dst1, const uint8_t* y0, const uint8_t* y1, const uint8_t* cb,
                    const uint8_t* cr, size_t width);
void Yuv444RowToBGR24(uint8_t* dst, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, size_t width);
void GreyRowToBGR24(uint8_t* dst, const uint8_t* y, size_t width);
// Packed rows of 2·width bytes: YUY2 (Y0 Cb Y1 Cr) and UYVY (Cb Y0 Cr Y1). width even.
void Yuy2RowToBGR24(uint8_t* dst, const uint8_t* src, size_t width);
void UyvyRowToBGR24(uint8_t* dst, const uint8_t* src, size_t width);
// Y(2k) Cb(k) Y(2k+1) Cr(k) for every pixel pair. width even.
void PlanarRowToYuy2(uint8_t* dst, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, size_t width);
// 4:4:4 rows to YUY2: the even pixel's chroma serves the pair. width even.
void Yuv444RowToYuy2(uint8_t* dst, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, size_t width);
// Truncated mean of each 2 x 2 cell of rows a and b: width / 2 samples. width even.
void Mean2x2Row(uint8_t* dst, const uint8_t* a, const uint8_t* b, size_t width);

namespace reference {
void YuvRowsToBGR24(uint8_t* dst0, uint8_t* dst1, const uint8_t* y0, const uint8_t* y1, const uint8_t* cb,
                    const uint8_t* cr, size_t width);
void Yuv444RowToBGR24(uint8_t* dst, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, size_t width);
void GreyRowToBGR24(uint8_t* dst, const uint8_t* y, size_t width);
void Yuy2RowToBGR24(uint8_t* dst, const uint8_t* src, size_t width);
void UyvyRowToBGR24(uint8_t* dst, const uint8_t* src, size_t width);
void PlanarRowToYuy2(uint8_t* dst, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, size_t width);
void Yuv444RowToYuy2(uint8_t* dst, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, size_t width);
void Mean2x2Row(uint8_t* dst, const uint8_t* a, const uint8_t* b, size_t width);
}  // namespace reference

}  // namespace norvex
