// QJPGDecode, frames per second, for every frame mode 0-7 at 320x240 and 640x480 in both qualities, and
// mode 6 beside libjpeg-turbo decoding the same entropy data wrapped as JFIF to BGR.
#include <benchmark/benchmark.h>

#include <vector>

#if __has_include(<jpeglib.h>)
#include <jpeglib.h>

#include <cstddef>
#include <cstdio>

#include "bench/ratio.h"
#include "codec/norvex.h"
#include "tests/support/qjpg_writer.h"

#if defined(NORVEX_HAVE_TURBOJPEG)
#include <turbojpeg.h>
#endif

namespace {

// The same set is used for the stream format, the payload, the frame flags and the JFIF tables, so
// all four agree.
constexpr int kQuantSet = 3;

// The bundled photograph at w x h (centre crop of 2x2 means for 320 x 240).
std::vector<uint8_t> Photo(int w, int h) {
  std::vector<uint8_t> rgb;
  // If the bundled photograph is missing, a synthetic smooth picture is used instead.
  FILE* f = std::fopen(NORVEX_SOURCE_DIR "/data/jpeg/photo-640x480.jpg", "rb");
  if (f == nullptr) return qjpgtest::SmoothRgb(w, h);
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, f);
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  const int pw = static_cast<int>(cinfo.output_width), ph = static_cast<int>(cinfo.output_height);
  std::vector<uint8_t> full(size_t(pw) * ph * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = &full[size_t(cinfo.output_scanline) * pw * 3];
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::fclose(f);
  // k is the shrink factor: 640 wide gives k = 1 (a copy) and 320 gives k = 2 (2 x 2 means). If
  // the photograph is too small in either axis, the synthetic picture is used.
  const int k = pw / w;
  if (k < 1 || ph / h < k) return qjpgtest::SmoothRgb(w, h);
  rgb.resize(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int dy = 0; dy < k; ++dy)
          for (int dx = 0; dx < k; ++dx) sum += full[(size_t(y * k + dy) * pw + x * k + dx) * 3 + c];
        // k*k/2 rounds the mean to nearest: for k = 2, add 2 and divide by 4.
        rgb[(size_t(y) * w + x) * 3 + c] = static_cast<uint8_t>((sum + k * k / 2) / (k * k));
      }
  return rgb;
}

struct Frame {
  BITMAPINFOHEADER format;
  // payload is the bare entropy data, frame is what QJPGDecode reads, and jfif is the same payload
  // for libjpeg-turbo.
  std::vector<uint8_t> payload, frame, jfif;
};

// Normal quality decodes with the byte tables, so its frames are quantised with them.
Frame MakeFrame(int mode, int w, int h, bool highQuality) {
  const std::vector<uint8_t> rgb = Photo(w, h);
  qjpgtest::FramePlanes planes;
  if (mode >= 4) {
    planes = qjpgtest::PlanesFromRgb(mode, rgb.data(), w, h);
  } else {
    std::vector<uint8_t> cells;  // a G R / B G sensor's samples
    for (int y = 0; y < h; y += 2)
      for (int x = 0; x < w; x += 2) {
        auto at = [&](int dx, int dy, int c) { return rgb[(size_t(y + dy) * w + x + dx) * 3 + c]; };
        // Each cell stores R from the top-right pixel, G from the top-left, B from the
        // bottom-left, then G from the bottom-right.
        cells.insert(cells.end(), {at(1, 0, 0), at(0, 0, 1), at(0, 1, 2), at(1, 1, 1)});
      }
    planes = qjpgtest::PlanesFromCells(mode, cells.data(), w, h);
  }
  qjpgtest::PayloadOptions o;
  o.quantSet = kQuantSet;
  o.byteTables = !highQuality;
  // Modes 5 to 7 carry chroma tables. The frame flags get 0x20 exactly when they do, and the JFIF
  // wrap is told the same.
  o.chromaTables = mode >= 5;
  Frame f;
  f.format = qjpgtest::MakeStreamFormat(w, h, 0, uint32_t(mode), kQuantSet);
  f.payload = qjpgtest::EncodePayload(planes, o);
  f.frame = qjpgtest::MakeFrame(f.payload, qjpgtest::FrameFlags(mode, kQuantSet, o.chromaTables ? 0x20 : 0));
  f.jfif = qjpgtest::WrapAsJfif(f.payload, mode, w, h, kQuantSet, o.chromaTables);
  return f;
}

void BM_QJPGDecode(benchmark::State& state, int mode, bool highQuality) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const Frame f = MakeFrame(mode, w, h, highQuality);
  // The decoder is opened once from the stream format and reused across iterations.
  QJPGDecoder* decoder = QJPGOpen(&f.format);
  std::vector<uint8_t> out(size_t(3) * w * h);
  // Only the second field varies, set to kQJPGHighQuality for the high runs; every other field is
  // zero.
  const QJPGDecodeParams params{0, highQuality ? uint32_t{kQJPGHighQuality} : 0u, 0, 0, 0, 0};
  for (auto _ : state) {
    // Success here is a return of 1; anything else marks the run as failed.
    if (QJPGDecode(decoder, f.frame.data(), out.data(), &params) != 1) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out.data());
  }
  QJPGClose(decoder);
  // Reported as a rate, so the counter reads as iterations, that is frames, per second.
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

#if defined(NORVEX_HAVE_TURBOJPEG)
// The mode 6 payload wrapped as JFIF, decoded by libjpeg-turbo to BGR with box upsampling.
void BM_TurboJpegMode6(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  // Normal quality (byte tables), matching the mode 6 normal runs it is paired with.
  const Frame f = MakeFrame(6, w, h, false);
  tjhandle tj = tjInitDecompress();
  std::vector<uint8_t> out(size_t(3) * w * h);
  for (auto _ : state) {
    // Fast upsampling makes libjpeg-turbo use box upsampling.
    if (tjDecompress2(tj, f.jfif.data(), f.jfif.size(), out.data(), w, 0, h, TJPF_BGR, TJFLAG_FASTUPSAMPLE) != 0) {
      state.SkipWithError(tjGetErrorStr2(tj));
    }
    benchmark::DoNotOptimize(out.data());
  }
  tjDestroy(tj);
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TurboJpegMode6)->Args({320, 240})->Args({640, 480})->Unit(benchmark::kMicrosecond);
#endif

// This registers two benchmarks per mode, named like "BM_QJPGDecode/6_normal/320/240", and each
// runs at both sizes.
#define NORVEX_QJPG_BENCH(mode)                                \
  BENCHMARK_CAPTURE(BM_QJPGDecode, mode##_normal, mode, false) \
      ->Args({320, 240})                                       \
      ->Args({640, 480})                                       \
      ->Unit(benchmark::kMicrosecond);                         \
  BENCHMARK_CAPTURE(BM_QJPGDecode, mode##_high, mode, true)    \
      ->Args({320, 240})                                       \
      ->Args({640, 480})                                       \
      ->Unit(benchmark::kMicrosecond)

// Eight modes x two qualities x two sizes gives 32 runs.
NORVEX_QJPG_BENCH(0);
NORVEX_QJPG_BENCH(1);
NORVEX_QJPG_BENCH(2);
NORVEX_QJPG_BENCH(3);
NORVEX_QJPG_BENCH(4);
NORVEX_QJPG_BENCH(5);
NORVEX_QJPG_BENCH(6);
NORVEX_QJPG_BENCH(7);

// Mode 6 against libjpeg-turbo on the same data; every other mode against mode 6 of its size and quality.
const bool kCameraRatios = [] {
  for (const char* size : {"320/240", "640/480"}) {
    const std::string s = size;
    // Both qualities of mode 6 are paired with the single normal-quality libjpeg-turbo run of the
    // same size.
    norvex_bench::AddRatio("BM_QJPGDecode/6_normal/" + s, "BM_TurboJpegMode6/" + s);
    norvex_bench::AddRatio("BM_QJPGDecode/6_high/" + s, "BM_TurboJpegMode6/" + s);
    for (const char* quality : {"_normal/", "_high/"})
      for (int mode = 0; mode <= 7; ++mode) {
        // Mode 6 is the reference, so it is not paired with itself.
        if (mode == 6) continue;
        norvex_bench::AddRatio("BM_QJPGDecode/" + std::to_string(mode) + quality + s,
                               "BM_QJPGDecode/6" + std::string(quality) + s);
      }
  }
  return true;
}();

}  // namespace

#endif
