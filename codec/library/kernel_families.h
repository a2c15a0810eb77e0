// The kernel families whose live tables start-up fills from the processor-feature word: one list,
// run in its order by start-up and walked by the tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

namespace norvex {

struct KernelFamily {
  const char* name;
  void (*init)();                    // fills the live table from CpuFeatures()
  bool (*holds)(uint32_t features);  // whether the live table is the table of that word
};

// A family's entry from its table type, live table, FooKernelsFor and InitFooKernels.
template <typename Kernels, Kernels& kLive, Kernels (*kFor)(uint32_t), void (*kInit)()>
constexpr KernelFamily MakeKernelFamily(const char* name) {
  return {name, kInit, [](uint32_t features) {
            const Kernels k = kFor(features);
            return std::memcmp(&kLive, &k, sizeof k) == 0;
          }};
}

std::span<const KernelFamily> KernelFamilies();

// Runs every family's init, in the list's order.
void InitKernelFamilies();

}  // namespace norvex
