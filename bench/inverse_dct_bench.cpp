// Inverse DCT blocks per second, beside memcpy of the same 256-byte blocks.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "codec/core/inverse_dct.h"
#include "codec/core/jpeg_tables.h"
#include "codec/core/x86/inverse_dct_x86.h"

namespace {

// Each buffer holds 1024 blocks of 64 int32 values, which is 256 bytes per block.
constexpr int kBlocks = 1024;  // 256 KiB in and out: stays in L2

// Dequantised blocks of a typical picture: large low frequencies, sparse high ones.
std::vector<int32_t> MakeBlocks() {
  // The fixed seed gives every run and every transform the same coefficients.
  std::mt19937 rng(99);
  std::vector<int32_t> in(64 * kBlocks, 0);
  for (int b = 0; b < kBlocks; ++b) {
    for (int i = 0; i < 64; ++i) {
      // The range shrinks with the block's diagonal: i = 0 gives 1023, and i = 63 (row 7, column
      // 7) gives 1023 >> 7 = 7.
      const int range = 1023 >> ((i / 8 + i % 8) / 2);
      // The DC coefficient is always set. Any other coefficient is set on about one draw in three,
      // to a value spread evenly over [-range, range].
      if (i == 0 || rng() % 3 == 0) in[64 * b + i] = static_cast<int32_t>(rng() % (2 * range + 1)) - range;
    }
  }
  return in;
}

template <void (*Transform)(const int32_t*, int32_t*)>
void BM_Blocks(benchmark::State& state) {
  const std::vector<int32_t> in = MakeBlocks();
  std::vector<int32_t> out(in.size());
  for (auto _ : state) {
    // Block b reads and writes its own 64-value slice, so no block's output feeds another block's
    // input.
    for (int b = 0; b < kBlocks; ++b) Transform(&in[64 * b], &out[64 * b]);
    // Together with ClobberMemory, this keeps the compiler from dropping the stores to out as
    // unused.
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBlocks);
  // Bytes counts only the input side: 256 bytes per block, or 256 KiB per iteration.
  state.SetBytesProcessed(state.iterations() * kBlocks * 64 * int64_t(sizeof(int32_t)));
}

// Baseline that moves the same 256 bytes per block with no arithmetic.
void CopyBlock(const int32_t* in, int32_t* out) { std::memcpy(out, in, 64 * sizeof(int32_t)); }

void Dispatched(const int32_t* in, int32_t* out) { norvex::InverseDct8x8(in, out); }
void Plain(const int32_t* in, int32_t* out) { norvex::InverseDct8x8C(in, out); }

}  // namespace

BENCHMARK(BM_Blocks<CopyBlock>)->Name("InverseDct8x8/memcpy");
BENCHMARK(BM_Blocks<Dispatched>)->Name("InverseDct8x8/fast");
BENCHMARK(BM_Blocks<Plain>)->Name("InverseDct8x8/plain");
#if defined(__x86_64__)
// This is only compiled for x86-64, and it calls the AVX2 routine directly.
void Avx2(const int32_t* in, int32_t* out) { norvex::InverseDct8x8Avx2(in, out); }
BENCHMARK(BM_Blocks<Avx2>)->Name("InverseDct8x8/avx2");
#endif
