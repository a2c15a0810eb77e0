/*
 * Decodes an in-memory JPEG with libjpeg into packed top-down RGB rows to serve as a reference
 * picture. Any libjpeg error jumps back to a setjmp point, and the result is then an empty vector.
 */
#include "tests/camera/decoder/frame_test_util.h"

#include <jpeglib.h>

#include <csetjmp>
#include <cstddef>
#include <cstdio>

namespace qjpgtest {
namespace {
// pub comes first, so the jpeg_error_mgr pointer that libjpeg keeps in cinfo->err can be cast back
// to the whole record in Exit.
struct JumpError {
  jpeg_error_mgr pub;
  jmp_buf jump;
};
void Exit(j_common_ptr cinfo) { longjmp(reinterpret_cast<JumpError*>(cinfo->err)->jump, 1); }
}  // namespace

std::vector<uint8_t> LibjpegRgb(const std::vector<uint8_t>& jpeg, int* width, int* height) {
  std::vector<uint8_t> rgb;
  jpeg_decompress_struct cinfo;
  JumpError err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = Exit;
  // Control comes here a second time when Exit jumps back; the decompressor is destroyed and the
  // partial picture is dropped.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return {};
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_RGB;
  cinfo.dct_method = JDCT_ISLOW;
  cinfo.do_fancy_upsampling = FALSE;
  jpeg_start_decompress(&cinfo);
  const size_t rowBytes = size_t(cinfo.output_width) * 3;
  rgb.resize(rowBytes * cinfo.output_height);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = &rgb[cinfo.output_scanline * rowBytes];
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  if (width) *width = static_cast<int>(cinfo.output_width);
  if (height) *height = static_cast<int>(cinfo.output_height);
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return rgb;
}

}  // namespace qjpgtest
