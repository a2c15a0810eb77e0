// G711Compress beside memcpy of the same samples (one second of 8 kHz audio up to a large block).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "bench/ratio.h"
#include "codec/norvex.h"

namespace {

// Times G711Compress on random 16-bit samples against a plain memcpy of the same samples, at 8000
// and 1048576 samples, and pairs the two at each size for the ratio table. Samples fills its
// vector from a generator seeded with 11, so both benchmarks and every run see the same input.
// Items processed count samples. The ratio names must match the registered benchmark names with
// their argument appended.
std::vector<int16_t> Samples(size_t n) {
  std::mt19937 rng(11);
  std::vector<int16_t> s(n);
  for (auto& v : s) v = static_cast<int16_t>(rng());
  return s;
}

void G711(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  const std::vector<int16_t> src = Samples(n);
  std::vector<uint8_t> dst(n);
  for (auto _ : state) {
    G711Compress(dst.data(), src.data(), static_cast<int32_t>(n));
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
}

// The same samples copied as they are (2 bytes each).
void G711Memcpy(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  const std::vector<int16_t> src = Samples(n);
  std::vector<int16_t> dst(n);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), n * sizeof(int16_t));
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
}

BENCHMARK(G711)->Arg(8000)->Arg(1 << 20);
BENCHMARK(G711Memcpy)->Arg(8000)->Arg(1 << 20);

const bool kPairs = norvex_bench::AddRatio("G711/8000", "G711Memcpy/8000") &&
                    norvex_bench::AddRatio("G711/1048576", "G711Memcpy/1048576");

}  // namespace
