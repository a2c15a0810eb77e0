// The one list of kernel families: every family is in it, and start-up filled each live table from
// the processor-feature word.
#include "codec/library/kernel_families.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/core/cpu_features.h"

namespace norvex {
namespace {

TEST(KernelFamilies, TheListHoldsEveryFamily) {
  std::vector<std::string> names;
  for (const KernelFamily& family : KernelFamilies()) names.push_back(family.name);
  const std::vector<std::string> expected = {
      "InverseDct",  "BlockStore",   "YuvRow",      "YccConvert", "Demosaic", "Mirror",          "PlaneFilter",
      "PostProcess", "ChromaSmooth", "JpegEncoder", "H263",       "G711",     "CoefficientClear"};
  EXPECT_EQ(names, expected);
}

TEST(KernelFamilies, StartUpFilledEveryTableFromTheWord) {
  const uint32_t word = CpuFeatures();
  for (const KernelFamily& family : KernelFamilies()) EXPECT_TRUE(family.holds(word)) << family.name;
}

}  // namespace
}  // namespace norvex
