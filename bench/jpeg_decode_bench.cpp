// JPEG pictures per second: MJpgDecode_Internal to BGR24 and to I420 beside libjpeg-turbo's TurboJPEG
// API on the same bytes (BGR with fast upsampling, which is box upsampling like ours, and raw YUV), on
// pictures made from the bundled photograph at 320x240 to 2560x1920 in 4:2:0, 4:2:2, 4:4:4 and grey;
// and the plain scan reader on the photograph itself.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "bench/ratio.h"
#include "codec/color/jpeg/jpeg_decoder.h"
#include "codec/norvex.h"
#if NORVEX_HAVE_TURBOJPEG
#include <turbojpeg.h>
#endif

namespace {

using Bytes = std::vector<uint8_t>;

// If the file cannot be opened, the stream is in a failed state and the result is an empty vector.
Bytes ReadPicture(const char* name) {
  std::ifstream in(std::string(NORVEX_SOURCE_DIR) + "/data/jpeg/" + name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void Ours(benchmark::State& state, const Bytes& jpeg, int32_t mode, norvex::JpgReader reader) {
  // The buffer is sized for the largest picture, 2560 x 1920 at 3 bytes per pixel, so one buffer
  // serves every size in both output modes.
  Bytes out(size_t{2560} * 1920 * 3);
  for (auto _ : state) {
    // Mode 0 is registered as the BGR form and mode 1 as the I420 form.
    const int32_t r =
        norvex::DecodeJpgMemory(out.data(), out.size(), jpeg.data(), int32_t(jpeg.size()), mode, nullptr, reader);
    // A nonzero return marks this benchmark as failed with a message.
    if (r != 0) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out.data());
  }
  // One item is one decoded picture, so items per second is pictures per second.
  state.SetItemsProcessed(state.iterations());
}

void BM_PlainReader(benchmark::State& state) {
  // This decodes the bundled 640 x 480 file itself in mode 0, not a re-encoded copy.
  Ours(state, ReadPicture("photo-640x480.jpg"), 0, norvex::JpgReader::kPlain);
}
BENCHMARK(BM_PlainReader)->Name("JpegDecode/photo-640x480/norvex_bgr_plain_reader");

#if NORVEX_HAVE_TURBOJPEG

struct Size {
  int w, h;
};
// Every size is 4:3, like the 1280 x 960 photograph, so one factor k works for both axes when
// shrinking.
constexpr Size kSizes[] = {{320, 240}, {640, 480}, {1280, 960}, {2560, 1920}};
constexpr struct {
  const char* name;
  int tjSampling;
} kSamplings[] = {{"420", TJSAMP_420}, {"422", TJSAMP_422}, {"444", TJSAMP_444}, {"grey", TJSAMP_GRAY}};

// The photograph scaled to w x h (box means down, bilinear up), coded at quality 85 with the
// standard Huffman tables.
Bytes MakePicture(Size size, int sampling) {
  // The decoded photograph and its size stay in statics, so it is decoded only on the first call.
  static Bytes rgb;
  static int pw = 0, ph = 0;
  tjhandle tj = tjInitDecompress();
  if (rgb.empty()) {
    const Bytes photo = ReadPicture("photo-1280x960.jpg");
    int sub = 0, space = 0;
    tjDecompressHeader3(tj, photo.data(), photo.size(), &pw, &ph, &sub, &space);
    rgb.resize(size_t(pw) * ph * 3);
    tjDecompress2(tj, photo.data(), photo.size(), rgb.data(), pw, 0, ph, TJPF_RGB, 0);
  }
  tjDestroy(tj);
  Bytes scaled(size_t(size.w) * size.h * 3);
  for (int y = 0; y < size.h; ++y)
    for (int x = 0; x < size.w; ++x)
      for (int c = 0; c < 3; ++c) {
        int v;
        // Shrink path with a k x k box, k = pw / size.w. For example, 1280 to 320 gives k = 4, a
        // 16-pixel mean; 1280 to 1280 gives k = 1, a copy.
        if (size.w <= pw) {
          const int k = pw / size.w;
          int sum = 0;
          for (int dy = 0; dy < k; ++dy)
            for (int dx = 0; dx < k; ++dx) sum += rgb[(size_t(y * k + dy) * pw + x * k + dx) * 3 + c];
          // Adding k*k/2 before the division rounds to nearest. For k = 4, it adds 8 before
          // dividing by 16.
          v = (sum + k * k / 2) / (k * k);
        } else {
          // Enlarge path: pixel centres map back to the source. For 2560 wide, fx = x/2 - 0.25, so
          // x = 0 gives -0.25, which clamps to x0 = 0 with ax = 0.
          const double fx = (x + 0.5) * pw / size.w - 0.5, fy = (y + 0.5) * ph / size.h - 0.5;
          const int x0 = fx < 0 ? 0 : int(fx), y0 = fy < 0 ? 0 : int(fy);
          // At the last row or column, the second tap repeats the first instead of reading past
          // the edge.
          const int x1 = x0 + 1 < pw ? x0 + 1 : x0, y1 = y0 + 1 < ph ? y0 + 1 : y0;
          const double ax = fx - x0 < 0 ? 0 : fx - x0, ay = fy - y0 < 0 ? 0 : fy - y0;
          auto at = [&](int xx, int yy) { return double(rgb[(size_t(yy) * pw + xx) * 3 + c]); };
          // Bilinear blend of the four taps; the + 0.5 rounds before truncating to int.
          v = int((at(x0, y0) * (1 - ax) + at(x1, y0) * ax) * (1 - ay) +
                  (at(x0, y1) * (1 - ax) + at(x1, y1) * ax) * ay + 0.5);
        }
        scaled[(size_t(y) * size.w + x) * 3 + c] = uint8_t(v);
      }
  tjhandle enc = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long length = 0;
  tjCompress2(enc, scaled.data(), size.w, 0, size.h, TJPF_RGB, &jpeg, &length, sampling, 85, 0);
  // The encoded bytes are copied out before tjFree releases the library's buffer.
  Bytes out(jpeg, jpeg + length);
  tjFree(jpeg);
  tjDestroy(enc);
  return out;
}

// The key size * 8 + sampling is unique because sampling is below 4. Each picture is built lazily
// the first time a benchmark runs, not at registration.
const Bytes& Picture(int size, int sampling) {
  static std::map<int, Bytes> made;
  Bytes& b = made[size * 8 + sampling];
  if (b.empty()) b = MakePicture(kSizes[size], kSamplings[sampling].tjSampling);
  return b;
}

void Turbo(benchmark::State& state, const Bytes& jpeg, bool yuv) {
  tjhandle tj = tjInitDecompress();
  int w = 0, h = 0, sub = 0, space = 0;
  // The header is read once, outside the timed loop, to size the output for this picture.
  tjDecompressHeader3(tj, jpeg.data(), jpeg.size(), &w, &h, &sub, &space);
  Bytes out(size_t(w) * h * 3);
  for (auto _ : state) {
    // YUV output uses pad 1, so planes have no row padding. The BGR call's pitch 0 means w * 3,
    // and it uses fast upsampling.
    const int r = yuv ? tjDecompressToYUV2(tj, jpeg.data(), jpeg.size(), out.data(), w, 1, h, 0)
                      : tjDecompress2(tj, jpeg.data(), jpeg.size(), out.data(), w, 0, h, TJPF_BGR, TJFLAG_FASTUPSAMPLE);
    if (r != 0) state.SkipWithError(tjGetErrorStr2(tj));
    benchmark::DoNotOptimize(out.data());
  }
  tjDestroy(tj);
  state.SetItemsProcessed(state.iterations());
}

// Every size and sampling, ours and the peer's, to BGR24 and to YUV.
const bool kRegistered = [] {
  // This registers 4 sizes x 4 samplings x 4 forms, which is 64 benchmarks.
  for (int s = 0; s < 4; ++s)
    for (int k = 0; k < 4; ++k) {
      const std::string base = "JpegDecode/" + std::to_string(kSizes[s].w) + "x" + std::to_string(kSizes[s].h) + "_" +
                               kSamplings[k].name + "/";
      const struct {
        const char* name;
        bool turbo;
        bool yuv;
      } forms[] = {{"norvex_bgr", false, false},
                   {"turbojpeg_bgr_fastupsample", true, false},
                   {"norvex_i420", false, true},
                   {"turbojpeg_yuv", true, true}};
      for (const auto& f : forms) {
        // The lambda captures the indices and the form by value, so the picture is made only when
        // this benchmark first runs.
        benchmark::RegisterBenchmark((base + f.name).c_str(), [s, k, f](benchmark::State& state) {
          if (f.turbo) {
            Turbo(state, Picture(s, k), f.yuv);
          } else {
            // The yuv forms map to mode 1 and the BGR forms to mode 0, both with the fast reader.
            Ours(state, Picture(s, k), f.yuv ? 1 : 0, norvex::JpgReader::kFast);
          }
        });
      }
      // The names passed here must match the registered names exactly for the ratio to be found.
      norvex_bench::AddRatio(base + "norvex_bgr", base + "turbojpeg_bgr_fastupsample");
      norvex_bench::AddRatio(base + "norvex_i420", base + "turbojpeg_yuv");
    }
  return true;
}();

#endif

}  // namespace
