// Frame copies and planar converters at 640x480, beside memcpy of the output's size and beside
// libyuv's full-range (JPEG) equivalents, all writing bottom-up BGR24 where the copy does.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "bench/ratio.h"
#include "codec/color/convert/planar_convert.h"
#include "codec/norvex.h"

#if NORVEX_HAVE_LIBYUV
#include <libyuv.h>
#endif

namespace {

// One byte per pixel, so kLuma = 307200 is one 640x480 luma plane, and every size below is a
// multiple of it.
constexpr int kW = 640, kH = 480;
constexpr size_t kLuma = size_t(kW) * kH;

// Buffers start on a cache line, as frame buffers from an allocator or a driver do.
struct Buffer {
  // aligned_alloc needs a size that is a multiple of the alignment, so n is rounded up to the next
  // 64: 100 becomes 128, and 460800 stays as it is. Copying is deleted so that each block is freed
  // exactly once.
  explicit Buffer(size_t n) : bytes(static_cast<uint8_t*>(std::aligned_alloc(64, (n + 63) / 64 * 64))) {}
  ~Buffer() { std::free(bytes); }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  uint8_t* data() const { return bytes; }
  uint8_t* bytes;
};

// The fixed seed 7 gives every benchmark and every run the same source bytes. Each byte is the low
// 8 bits of one 32-bit draw.
void FillRandom(uint8_t* p, size_t n) {
  std::mt19937 rng(7);
  for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(rng());
}

// Runs body(dst, src) on a source of inBytes and a destination of outBytes per iteration.
template <typename Body>
void Run(benchmark::State& state, size_t inBytes, size_t outBytes, Body body) {
  // Allocation and filling happen before the timed loop, so only body is measured.
  Buffer src(inBytes), dst(outBytes);
  FillRandom(src.data(), inBytes);
  // Writing dst once here touches its pages before timing starts, so the first timed iteration
  // does not pay for them.
  std::memset(dst.data(), 0, outBytes);
  for (auto _ : state) {
    body(dst.data(), src.data());
    // Without these two calls the compiler could treat the writes to dst as dead and drop the work
    // being timed.
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  // Throughput counts output bytes, so a converter and the memcpy of the same output size report
  // comparable bytes per second. For example, an RGB24 frame counts 921600 bytes per iteration.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(outBytes));
}

void Memcpy(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  Run(state, n, n, [n](uint8_t* d, const uint8_t* s) { std::memcpy(d, s, n); });
}

// range(0) sizes the source and range(1) the destination. The copy itself always gets the fixed
// 640x480 dimensions.
template <void (*Copy)(uint8_t*, const uint8_t*, uint32_t, uint32_t)>
void DDCopy(benchmark::State& state) {
  Run(state, static_cast<size_t>(state.range(0)), static_cast<size_t>(state.range(1)),
      [](uint8_t* d, const uint8_t* s) { Copy(d, s, kW, kH); });
}

template <norvex::PlanarConverter Convert>
void Planar(benchmark::State& state) {
  Run(state, static_cast<size_t>(state.range(0)), static_cast<size_t>(state.range(1)),
      [](uint8_t* d, const uint8_t* s) { Convert(d, s, kW, kH); });
}

}  // namespace

// I420 is 460800 bytes (Y plus two quarter planes), I422 and YUY2 are 614400, and I444 and RGB24
// are 921600.
constexpr int64_t kI420 = kLuma * 3 / 2, kI422 = kLuma * 2, kI444 = kLuma * 3, kRgb = kLuma * 3, kYuy2 = kLuma * 2;

// Google Benchmark appends the argument to the name, so this run is reported as
// "640x480/memcpy_rgb24_size/921600", which is the exact string the ratio table below uses.
BENCHMARK(Memcpy)->Name("640x480/memcpy_rgb24_size")->Arg(kRgb);
BENCHMARK(Memcpy)->Name("640x480/memcpy_yuy2_size")->Arg(kYuy2);
BENCHMARK(Memcpy)->Name("640x480/memcpy_i420_size")->Arg(kI420);
// With two arguments both are appended, as in "/460800/921600". The ratio table's names must match
// these suffixes character for character.
BENCHMARK(DDCopy<DDCopy_I420toRGB>)->Name("640x480/DDCopy_I420toRGB")->Args({kI420, kRgb});
BENCHMARK(DDCopy<DDCopy_YV12toRGB>)->Name("640x480/DDCopy_YV12toRGB")->Args({kI420, kRgb});
BENCHMARK(DDCopy<DDCopy_YUY2toRGB>)->Name("640x480/DDCopy_YUY2toRGB")->Args({kYuy2, kRgb});
BENCHMARK(DDCopy<DDCopy_UYVYtoRGB>)->Name("640x480/DDCopy_UYVYtoRGB")->Args({kYuy2, kRgb});
BENCHMARK(DDCopy<DDCopy_I420toYUY2>)->Name("640x480/DDCopy_I420toYUY2")->Args({kI420, kYuy2});
BENCHMARK(DDCopy<DDCopy_YV12toYUY2>)->Name("640x480/DDCopy_YV12toYUY2")->Args({kI420, kYuy2});
BENCHMARK(DDCopy<DDCopy_UYVYtoYUY2>)->Name("640x480/DDCopy_UYVYtoYUY2")->Args({kYuy2, kYuy2});

namespace {
// Each copy against memcpy of its output bytes and against libyuv's nearest routine.
const bool kCopyRatios = [] {
  // The libyuv names carry no suffix because those benchmarks are registered without arguments.
  const std::string rgb = "640x480/memcpy_rgb24_size/921600", yuy2 = "640x480/memcpy_yuy2_size/614400";
  const std::string j420 = "640x480/libyuv_J420ToRGB24", packed = "640x480/libyuv_YUY2ToI422+I422ToRGB24Matrix_JPEG";
  const std::string toYuy2 = "640x480/libyuv_I420ToYUY2";
  const struct {
    const char* copy;
    std::string memcpy, peer;
  } pairs[] = {
      {"640x480/DDCopy_I420toRGB/460800/921600", rgb, j420},
      {"640x480/DDCopy_YV12toRGB/460800/921600", rgb, j420},
      {"640x480/DDCopy_YUY2toRGB/614400/921600", rgb, packed},
      {"640x480/DDCopy_UYVYtoRGB/614400/921600", rgb, packed},
      {"640x480/DDCopy_I420toYUY2/460800/614400", yuy2, toYuy2},
      {"640x480/DDCopy_YV12toYUY2/460800/614400", yuy2, toYuy2},
      {"640x480/DDCopy_UYVYtoYUY2/614400/614400", yuy2, ""},
  };
  // Each copy gets a ratio against memcpy. It also gets one against its libyuv peer when it has
  // one, and UYVY to YUY2 has none.
  for (const auto& p : pairs) {
    norvex_bench::AddRatio(p.copy, p.memcpy);
    if (!p.peer.empty()) norvex_bench::AddRatio(p.copy, p.peer);
  }
  return true;
}();
}  // namespace
// These converters take the same input and output sizes as the copies but have no entries in the
// ratio table.
BENCHMARK(Planar<norvex::Yuv420ToBGR24>)->Name("640x480/Yuv420ToBGR24")->Args({kI420, kRgb});
BENCHMARK(Planar<norvex::Yuv422ToBGR24>)->Name("640x480/Yuv422ToBGR24")->Args({kI422, kRgb});
BENCHMARK(Planar<norvex::Yuv444ToBGR24>)->Name("640x480/Yuv444ToBGR24")->Args({kI444, kRgb});
BENCHMARK(Planar<norvex::GreyToBGR24>)->Name("640x480/GreyToBGR24")->Args({kLuma, kRgb});
BENCHMARK(Planar<norvex::I420ToYUY2>)->Name("640x480/I420ToYUY2")->Args({kI420, kYuy2});
BENCHMARK(Planar<norvex::I422ToYUY2>)->Name("640x480/I422ToYUY2")->Args({kI422, kYuy2});
BENCHMARK(Planar<norvex::YUV444ToYUY2>)->Name("640x480/YUV444ToYUY2")->Args({kI444, kYuy2});
BENCHMARK(Planar<norvex::GreyToYUY2>)->Name("640x480/GreyToYUY2")->Args({kLuma, kYuy2});
BENCHMARK(Planar<norvex::YUV444ToI420>)->Name("640x480/YUV444ToI420")->Args({kI444, kI420});
BENCHMARK(Planar<norvex::I422ToI420>)->Name("640x480/I422ToI420")->Args({kI422, kI420});
BENCHMARK(Planar<norvex::GreyToI420>)->Name("640x480/GreyToI420")->Args({kLuma, kI420});

#if NORVEX_HAVE_LIBYUV
namespace {

// Full-range BT.601 to RGB24 (B, G, R in memory), bottom-up through a negative height.
void LibyuvJ420ToRgb24(benchmark::State& state) {
  Run(state, kI420, kRgb, [](uint8_t* d, const uint8_t* s) {
    // The U plane starts at kLuma and V at kLuma*5/4 (384000), each with a stride of 320. The
    // negative height makes libyuv write the rows bottom-up.
    libyuv::J420ToRGB24(s, kW, s + kLuma, kW / 2, s + kLuma * 5 / 4, kW / 2, d, 3 * kW, kW, -kH);
  });
}

// libyuv has no one-step full-range YUY2 to RGB24: split to I422, then the JPEG matrix.
void LibyuvYuy2ToRgb24Full(benchmark::State& state) {
  // The I422 planes are allocated once outside the timed loop and reused: Y is 307200 bytes, U and
  // V 153600 each.
  std::vector<uint8_t> planes(kI422);
  Run(state, kYuy2, kRgb, [&planes](uint8_t* d, const uint8_t* s) {
    uint8_t* y = planes.data();
    uint8_t* u = y + kLuma;
    uint8_t* v = u + kLuma / 2;
    // The split keeps the top-down order, and only the second call flips the rows through -kH.
    libyuv::YUY2ToI422(s, 2 * kW, y, kW, u, kW / 2, v, kW / 2, kW, kH);
    libyuv::I422ToRGB24Matrix(y, kW, u, kW / 2, v, kW / 2, d, 3 * kW, &libyuv::kYuvJPEGConstants, kW, -kH);
  });
}

// One step, but limited-range BT.601 and 32-bit output: the nearest single call.
void LibyuvYuy2ToArgb(benchmark::State& state) {
  // The ARGB output is 4 bytes per pixel (1228800). This run appears in no ratio pair.
  Run(state, kYuy2, kLuma * 4, [](uint8_t* d, const uint8_t* s) { libyuv::YUY2ToARGB(s, 2 * kW, d, 4 * kW, kW, -kH); });
}

void LibyuvI420ToYuy2(benchmark::State& state) {
  Run(state, kI420, kYuy2, [](uint8_t* d, const uint8_t* s) {
    // The height is positive here, so the YUY2 output stays top-down, matching the copy it is
    // compared with.
    libyuv::I420ToYUY2(s, kW, s + kLuma, kW / 2, s + kLuma * 5 / 4, kW / 2, d, 2 * kW, kW, kH);
  });
}

}  // namespace

BENCHMARK(LibyuvJ420ToRgb24)->Name("640x480/libyuv_J420ToRGB24");
BENCHMARK(LibyuvYuy2ToRgb24Full)->Name("640x480/libyuv_YUY2ToI422+I422ToRGB24Matrix_JPEG");
BENCHMARK(LibyuvYuy2ToArgb)->Name("640x480/libyuv_YUY2ToARGB_limited");
BENCHMARK(LibyuvI420ToYuy2)->Name("640x480/libyuv_I420ToYUY2");
#endif

// The row kernels over a 640x480 frame, each form alone (the plain one is the reference).
#include "codec/color/convert/x86/yuv_rows_simd.h"
#include "codec/color/convert/yuv_rows.h"

namespace {

template <typename Form>
void Rows420(benchmark::State& state, Form form) {
  Run(state, kI420, kRgb, [form](uint8_t* d, const uint8_t* s) {
    const uint8_t* cb = s + kLuma;
    const uint8_t* cr = cb + kLuma / 4;
    for (size_t r = 0; r < kH; r += 2) {
      // Each call converts two luma rows that share one chroma row. Source row r goes to
      // destination row kH-1-r, so r = 0 writes rows 479 and 478 and reads chroma at offset 0,
      // while r = 2 reads chroma at offset 320.
      form(d + (kH - 1 - r) * 3 * kW, d + (kH - 2 - r) * 3 * kW, s + r * kW, s + (r + 1) * kW, cb + r / 2 * (kW / 2),
           cr + r / 2 * (kW / 2), kW);
    }
  });
}

template <typename Form>
void RowsYuy2(benchmark::State& state, Form form) {
  Run(state, kYuy2, kRgb, [form](uint8_t* d, const uint8_t* s) {
    // The source stride is 1280 bytes, 2 bytes per pixel.
    for (size_t r = 0; r < kH; ++r) form(d + (kH - 1 - r) * 3 * kW, s + r * 2 * kW, kW);
  });
}

}  // namespace

BENCHMARK_CAPTURE(Rows420, plain, norvex::YuvRowsToBGR24C)->Name("640x480/rows_I420toRGB/plain");
BENCHMARK_CAPTURE(RowsYuy2, plain, norvex::Yuy2RowToBGR24C)->Name("640x480/rows_YUY2toRGB/plain");
#if defined(__x86_64__)
BENCHMARK_CAPTURE(Rows420, avx2, norvex::YuvRowsToBGR24Avx2)->Name("640x480/rows_I420toRGB/avx2");
BENCHMARK_CAPTURE(Rows420, avx512, norvex::YuvRowsToBGR24Avx512)->Name("640x480/rows_I420toRGB/avx512");
// The lambda adapts the four-argument kernel to the three-argument form RowsYuy2 calls, passing
// false as its last argument.
BENCHMARK_CAPTURE(RowsYuy2, avx512, [](uint8_t* d, const uint8_t* s, size_t w) {
  norvex::PackedRowToBGR24Avx512(d, s, w, false);
})->Name("640x480/rows_YUY2toRGB/avx512");
#endif
