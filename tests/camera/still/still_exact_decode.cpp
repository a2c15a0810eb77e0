/*
 * Produces the exact planes a test expects by encoding the test planes with dequantised
 * coefficients, wrapping them as JFIF, and reading the raw coefficient blocks back through
 * libjpeg. Each block then goes through the codec's own inverse DCT. Samples are clamped to
 * 0..255, and blocks that lie outside the plane size or the component's block count are dropped.
 * Any libjpeg error jumps back through the error manager's setjmp and returns the planes with ok
 * still false.
 */
#include <algorithm>
#include <cstddef>
#include <cstdio>

#include "codec/core/inverse_dct.h"
#include "tests/camera/still/still_test_util.h"
#include "tests/support/libjpeg_errors.h"  // jpeglib.h, after the headers that give it size_t and FILE

namespace stilltest {

qjpgtest::FramePlanes ExactPlanes(const qjpgtest::FramePlanes& planes, int quantSet, bool* ok) {
  *ok = false;
  qjpgtest::FramePlanes out = qjpgtest::MakePlanes(planes.mode, planes.width, planes.height);
  qjpgtest::PayloadOptions options;
  options.quantSet = quantSet;
  options.dequantised = true;
  const std::vector<uint8_t> jfif = qjpgtest::WrapAsJfif(qjpgtest::EncodePayload(planes, options), planes.mode,
                                                         planes.width, planes.height, quantSet, false, true);
  jpeg_decompress_struct cinfo;
  jpegpeer::ErrorManager err;
  jpegpeer::UseErrorManager(cinfo, err);
  // A libjpeg error longjmps here; the partly filled planes come back and *ok stays false.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return out;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, jfif.data(), static_cast<unsigned long>(jfif.size()));
  jpeg_read_header(&cinfo, TRUE);
  jvirt_barray_ptr* arrays = jpeg_read_coefficients(&cinfo);
  // If the component count differs from the planes, every block is skipped and ok ends false.
  const bool counted = cinfo.num_components == out.count;
  for (int c = 0; counted && c < out.count; ++c) {
    const jpeg_component_info& ci = cinfo.comp_info[c];
    for (int by = 0; by * 8 < out.planeHeight[c] && by < int(ci.height_in_blocks); ++by) {
      JBLOCKARRAY row =
          (*cinfo.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&cinfo), arrays[c], JDIMENSION(by), 1, FALSE);
      for (int bx = 0; bx * 8 < out.planeWidth[c] && bx < int(ci.width_in_blocks); ++bx) {
        int32_t in[64], samples[64];
        for (int i = 0; i < 64; ++i) in[i] = row[0][bx][i];  // natural order, factors of one
        norvex::InverseDct8x8C(in, samples);
        for (int y = 0; y < 8 && by * 8 + y < out.planeHeight[c]; ++y)
          for (int x = 0; x < 8 && bx * 8 + x < out.planeWidth[c]; ++x)
            out.at(c, bx * 8 + x, by * 8 + y) = uint8_t(std::clamp(samples[8 * y + x], 0, 255));
      }
    }
  }
  jpeg_finish_decompress(&cinfo);
  *ok = counted && err.pub.num_warnings == 0;
  jpeg_destroy_decompress(&cinfo);
  return out;
}

}  // namespace stilltest
