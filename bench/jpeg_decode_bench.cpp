// JPEG pictures per second: MJpgDecode_Internal (BGR24 and I420) beside libjpeg-turbo's TurboJPEG API
// on the same bytes (BGR with fast upsampling, and raw YUV), plus the plain scan reader.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codec/color/jpeg/jpeg_decoder.h"
#include "codec/norvex.h"
#if NORVEX_HAVE_TURBOJPEG
#include <turbojpeg.h>
#endif

namespace {

std::vector<uint8_t> Picture(const char* name) {
  std::ifstream in(std::string(NORVEX_SOURCE_DIR) + "/data/jpeg/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

const char* const kPictures[] = {"photo-640x480.jpg", "photo-1280x960.jpg"};

void Ours(benchmark::State& state, int32_t mode, norvex::JpgReader reader) {
  const std::vector<uint8_t> jpeg = Picture(kPictures[state.range(0)]);
  std::vector<uint8_t> out(size_t{1280} * 960 * 3);
  for (auto _ : state) {
    const int32_t r =
        norvex::DecodeJpgMemory(out.data(), out.size(), jpeg.data(), int32_t(jpeg.size()), mode, nullptr, reader);
    if (r != 0) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(kPictures[state.range(0)]);
}

void BM_OursBgr(benchmark::State& state) { Ours(state, 0, norvex::JpgReader::kFast); }
void BM_OursI420(benchmark::State& state) { Ours(state, 1, norvex::JpgReader::kFast); }
void BM_OursBgrPlainReader(benchmark::State& state) { Ours(state, 0, norvex::JpgReader::kPlain); }

void BM_ExportBgr(benchmark::State& state) {
  const std::vector<uint8_t> jpeg = Picture(kPictures[state.range(0)]);
  std::vector<uint8_t> out(size_t{1280} * 960 * 3);
  for (auto _ : state) {
    benchmark::DoNotOptimize(MJpgDecode_Internal(out.data(), jpeg.data(), int32_t(jpeg.size()), 0));
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(kPictures[state.range(0)]);
}

#if NORVEX_HAVE_TURBOJPEG
void Turbo(benchmark::State& state, bool yuv) {
  std::vector<uint8_t> jpeg = Picture(kPictures[state.range(0)]);
  tjhandle tj = tjInitDecompress();
  int w = 0, h = 0, sub = 0, space = 0;
  tjDecompressHeader3(tj, jpeg.data(), jpeg.size(), &w, &h, &sub, &space);
  std::vector<uint8_t> out(size_t(w) * h * 3);
  for (auto _ : state) {
    const int r = yuv ? tjDecompressToYUV2(tj, jpeg.data(), jpeg.size(), out.data(), w, 1, h, 0)
                      : tjDecompress2(tj, jpeg.data(), jpeg.size(), out.data(), w, 0, h, TJPF_BGR, TJFLAG_FASTUPSAMPLE);
    if (r != 0) state.SkipWithError(tjGetErrorStr2(tj));
    benchmark::DoNotOptimize(out.data());
  }
  tjDestroy(tj);
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(kPictures[state.range(0)]);
}
void BM_TurboBgr(benchmark::State& state) { Turbo(state, false); }
void BM_TurboYuv(benchmark::State& state) { Turbo(state, true); }
#endif

}  // namespace

BENCHMARK(BM_OursBgr)->Name("JpegDecode/norvex_bgr")->DenseRange(0, 1);
#if NORVEX_HAVE_TURBOJPEG
BENCHMARK(BM_TurboBgr)->Name("JpegDecode/turbojpeg_bgr_fastupsample")->DenseRange(0, 1);
#endif
BENCHMARK(BM_OursI420)->Name("JpegDecode/norvex_i420")->DenseRange(0, 1);
#if NORVEX_HAVE_TURBOJPEG
BENCHMARK(BM_TurboYuv)->Name("JpegDecode/turbojpeg_yuv")->DenseRange(0, 1);
#endif
BENCHMARK(BM_ExportBgr)->Name("JpegDecode/MJpgDecode_Internal_bgr")->DenseRange(0, 1);
BENCHMARK(BM_OursBgrPlainReader)->Name("JpegDecode/norvex_bgr_plain_reader")->DenseRange(0, 1);
