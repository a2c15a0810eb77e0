/*
 * Gives the JPEG tests paths into the bundled data, whole-file reads and writes, and per-process
 * temporary paths. It also decodes a picture with libjpeg as a reference, in two passes: first to
 * top-down BGR (or grey copied into all three bytes), then to the raw component planes. Any
 * libjpeg error jumps back out and marks the reference as failed. The result can then be compared
 * against the decoder's bottom-up bitmap by largest difference and PSNR, and markers can be
 * located by a plain byte search.
 */
#include "tests/color/jpeg/jpeg_fixtures.h"

#include <jpeglib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace jpegtest {

// NORVEX_SOURCE_DIR is a build-time macro naming the source tree.
std::string DataPath(const std::string& name) { return std::string(NORVEX_SOURCE_DIR) + "/data/jpeg/" + name; }

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads the whole file; a file that cannot be opened yields an empty vector.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The process id keeps tests running in parallel apart, and the removal makes each returned path
// start out absent.
std::string TempPath(const std::string& name) {
  const char* dir = std::getenv("TMPDIR");
  std::string base = dir != nullptr ? dir : "/tmp";
  std::string path = base + "/norvex-jpeg-" + std::to_string(getpid()) + "-" + name;
  std::remove(path.c_str());
  return path;
}

namespace {
// Replacing output_message keeps libjpeg warnings off the test output.
void SilentError(j_common_ptr) {}
struct ErrorJump {
  // mgr must stay the first member, because RecordError casts cinfo->err back to the whole
  // ErrorJump.
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};
// error_exit must not return to libjpeg, so it jumps back to the setjmp in PeerPass.
void RecordError(j_common_ptr cinfo) {
  // A peer error marks the picture as not decodable by the peer.
  std::longjmp(reinterpret_cast<ErrorJump*>(cinfo->err)->jump, 1);
}
}  // namespace

namespace {

// Pass 0 decodes to BGR (or grey), pass 1 to raw planes. False when the peer refuses the file.
bool PeerPass(const std::vector<uint8_t>& jpeg, int pass, PeerPicture& out) {
  {
    jpeg_decompress_struct cinfo;
    ErrorJump err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.output_message = SilentError;
    err.mgr.error_exit = RecordError;
    jpeg_create_decompress(&cinfo);
    // setjmp comes after the decompressor is created, so every later libjpeg error lands here and
    // is destroyed and reported as false.
    if (setjmp(err.jump) != 0) {
      jpeg_destroy_decompress(&cinfo);
      return false;
    }
    jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&cinfo, TRUE);
    // The integer inverse DCT with box upsampling is the reference the decoder is measured
    // against.
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.do_fancy_upsampling = FALSE;
    if (pass == 0) {
      // Grey outputs one channel (n == 1), and its sample is copied into all three bytes.
      cinfo.out_color_space = cinfo.num_components == 1 ? JCS_GRAYSCALE : JCS_EXT_BGR;
      jpeg_start_decompress(&cinfo);
      out.width = static_cast<int>(cinfo.output_width);
      out.height = static_cast<int>(cinfo.output_height);
      out.components = cinfo.num_components;
      const int n = static_cast<int>(cinfo.output_components);
      std::vector<uint8_t> row(static_cast<size_t>(out.width) * n);
      out.bgr.resize(static_cast<size_t>(out.width) * out.height * 3);
      for (int y = 0; y < out.height; ++y) {
        JSAMPROW rp = row.data();
        jpeg_read_scanlines(&cinfo, &rp, 1);
        for (int x = 0; x < out.width; ++x) {
          for (int c = 0; c < 3; ++c)
            out.bgr[(size_t(y) * out.width + x) * 3 + c] = row[size_t(x) * n + (n == 1 ? 0 : c)];
        }
      }
    } else {
      // In raw mode, each jpeg_read_raw_data call must take vmax x 8 rows. Each component receives
      // v_samp_factor x 8 rows per call, into rows padded to whole blocks.
      cinfo.raw_data_out = TRUE;
      jpeg_start_decompress(&cinfo);
      const int nc = cinfo.num_components;
      const int vmax = cinfo.max_v_samp_factor;
      std::vector<std::vector<uint8_t>> full(nc);
      std::vector<int> stride(nc), rowsPerCall(nc);
      for (int c = 0; c < nc; ++c) {
        const jpeg_component_info& ci = cinfo.comp_info[c];
        stride[c] = static_cast<int>(ci.width_in_blocks) * 8;
        rowsPerCall[c] = ci.v_samp_factor * 8;
        out.planeW.push_back(static_cast<int>(ci.downsampled_width));
        out.planeH.push_back(static_cast<int>(ci.downsampled_height));
      }
      // The number of calls is the iMCU row count, rounded up: 75 rows with vmax 2 need 5 calls of
      // 16.
      const int total = static_cast<int>((cinfo.output_height + vmax * 8 - 1) / (vmax * 8));
      for (int c = 0; c < nc; ++c) full[c].resize(size_t(stride[c]) * rowsPerCall[c] * total);
      for (int i = 0; i < total; ++i) {
        std::vector<std::vector<JSAMPROW>> rows(nc);
        std::vector<JSAMPARRAY> arrays(nc);
        for (int c = 0; c < nc; ++c) {
          for (int r = 0; r < rowsPerCall[c]; ++r) {
            rows[c].push_back(full[c].data() + (size_t(i) * rowsPerCall[c] + r) * stride[c]);
          }
          arrays[c] = rows[c].data();
        }
        jpeg_read_raw_data(&cinfo, arrays.data(), static_cast<JDIMENSION>(vmax * 8));
      }
      // Only the downsampled width x height is kept, which drops the block padding.
      for (int c = 0; c < nc; ++c) {
        std::vector<uint8_t> plane(size_t(out.planeW[c]) * out.planeH[c]);
        for (int y = 0; y < out.planeH[c]; ++y) {
          std::copy_n(full[c].data() + size_t(y) * stride[c], out.planeW[c], plane.data() + size_t(y) * out.planeW[c]);
        }
        out.planes.push_back(std::move(plane));
      }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
  }
  return true;
}

}  // namespace

PeerPicture PeerDecode(const std::vector<uint8_t>& jpeg) {
  PeerPicture out;
  // The && skips the raw pass when the BGR pass fails; width, height and components come from the
  // first pass.
  out.ok = PeerPass(jpeg, 0, out) && PeerPass(jpeg, 1, out);
  return out;
}

Diff CompareBitmap(const std::vector<uint8_t>& ours, int oursWidth, int oursHeight, const PeerPicture& peer) {
  Diff d;
  double sq = 0;
  const size_t stride = size_t(oursWidth) * 3;
  for (int y = 0; y < peer.height; ++y) {
    // Ours is bottom-up, so peer row y is our row oursHeight - 1 - y. Only the peer's width and
    // height are compared, which skips our padding columns and rows.
    const uint8_t* row = ours.data() + size_t(oursHeight - 1 - y) * stride;
    for (int x = 0; x < peer.width * 3; ++x) {
      const int e = std::abs(int(row[x]) - int(peer.bgr[size_t(y) * peer.width * 3 + x]));
      d.maxAbs = std::max(d.maxAbs, e);
      sq += double(e) * e;
    }
  }
  const double mse = sq / (double(peer.width) * peer.height * 3);
  // Identical pictures score a fixed 99. Otherwise PSNR = 10 log10(255² / mse); an mse of 1 gives
  // about 48.1 dB.
  d.psnr = mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
  return d;
}

// The search skips neither segments nor stuffed bytes, so it can match inside tables or entropy
// data; npos means not found.
size_t FindMarker(const std::vector<uint8_t>& jpeg, uint8_t code) {
  for (size_t i = 0; i + 1 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == code) return i;
  }
  return std::string::npos;
}

}  // namespace jpegtest
