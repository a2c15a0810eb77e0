// Every tier's block stores against the C stores, byte for byte: samples at and beyond both ends of
// 0..255, every step and phase, rows with and without a gap, and the group bytes around each sample.
#include "codec/core/block_store.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <vector>

#include "tests/support/cpu_tiers.h"
#include "tests/support/qjpg_writer.h"

namespace norvex {
namespace {

class BlockStoreTiers : public ::testing::TestWithParam<test::CpuTier> {};

TEST_P(BlockStoreTiers, MatchC) {
  NORVEX_REQUIRE_TIER(GetParam());
  const BlockStoreKernels k = BlockStoreKernelsFor(GetParam().word);
  std::mt19937 rng(3);
  for (size_t step = 1; step <= 5; ++step) {
    for (size_t phase = 0; phase < step; ++phase) {
      for (int trial = 0; trial < 40; ++trial) {
        int32_t samples[64];
        for (int32_t& v : samples) {
          const uint32_t kind = rng() % 8;
          v = kind == 0   ? static_cast<int32_t>(rng())
              : kind == 1 ? INT32_MIN
              : kind == 2 ? INT32_MAX
                          : static_cast<int32_t>(rng() % 800) - 272;
        }
        const size_t rowStep = 8 * step + trial % 3;
        std::vector<uint8_t> bytes(7 * rowStep + 8 * step);
        for (uint8_t& v : bytes) v = static_cast<uint8_t>(rng());
        // Exactly sized, so that the sanitizers see any access beyond the group rows.
        const qjpgtest::ExactBuffer fast = qjpgtest::ExactCopy(bytes);
        std::vector<uint8_t> plain = bytes;
        SCOPED_TRACE(::testing::Message() << "step " << step << " phase " << phase << " trial " << trial);
        if (trial % 2) {
          k.storeInGroup(samples, fast.get() + phase, step, rowStep, phase);
          StoreBlockC(samples, plain.data() + phase, step, rowStep);
        } else {
          k.fillInGroup(static_cast<uint8_t>(trial), fast.get() + phase, step, rowStep, phase);
          FillBlockC(static_cast<uint8_t>(trial), plain.data() + phase, step, rowStep);
        }
        ASSERT_EQ(std::memcmp(fast.get(), plain.data(), bytes.size()), 0);
        if (step == 1) {
          std::vector<uint8_t> rows = bytes, reference = bytes;
          k.store8x8(samples, rows.data(), rowStep);
          StoreBlockC(samples, reference.data(), 1, rowStep);
          ASSERT_TRUE(rows == reference);
        }
      }
    }
  }
}

// The whole-MCU stores of every tier against the blocks stored one by one (StoreBytesC at each block's
// step and byte), with and without a gap between rows: every byte of the MCU's rows written, none
// outside them (the buffer ends where the last row does).
TEST_P(BlockStoreTiers, WholeMcusMatchBlockByBlock) {
  NORVEX_REQUIRE_TIER(GetParam());
  std::mt19937 rng(5);
  for (const BlockStoreKernels& k : {BlockStoreKernelsFor(GetParam().word), BlockStoreKernelsFor(0)}) {
    const struct {
      const char* name;
      size_t width;  // bytes of one MCU row
    } layouts[] = {{"alternate", 16}, {"yuy2", 32}, {"packed3", 24}};
    for (const auto& layout : layouts) {
      for (const size_t gap : {size_t{0}, size_t{5}, size_t{40}}) {
        uint8_t blocks[4][64];
        for (auto& b : blocks)
          for (uint8_t& v : b) v = static_cast<uint8_t>(rng());
        const size_t rowStep = layout.width + gap;
        std::vector<uint8_t> bytes(7 * rowStep + layout.width);
        for (uint8_t& v : bytes) v = static_cast<uint8_t>(rng());
        const qjpgtest::ExactBuffer fast = qjpgtest::ExactCopy(bytes);
        std::vector<uint8_t> plain = bytes;
        SCOPED_TRACE(::testing::Message() << layout.name << " gap " << gap);
        if (layout.width == 16) {
          k.storeAlternate(blocks[0], blocks[1], fast.get(), rowStep);
          StoreBytesC(blocks[0], plain.data(), 2, rowStep);
          StoreBytesC(blocks[1], plain.data() + 1, 2, rowStep);
        } else if (layout.width == 32) {
          k.storeYuy2(blocks[0], blocks[1], blocks[2], blocks[3], fast.get(), rowStep);
          StoreBytesC(blocks[0], plain.data(), 2, rowStep);
          StoreBytesC(blocks[1], plain.data() + 16, 2, rowStep);
          StoreBytesC(blocks[2], plain.data() + 1, 4, rowStep);
          StoreBytesC(blocks[3], plain.data() + 3, 4, rowStep);
        } else {
          k.storePacked3(blocks[0], blocks[1], blocks[2], fast.get(), rowStep);
          for (int b = 0; b < 3; ++b) StoreBytesC(blocks[b], plain.data() + b, 3, rowStep);
        }
        ASSERT_EQ(std::memcmp(fast.get(), plain.data(), bytes.size()), 0);
      }
    }
  }
}

NORVEX_INSTANTIATE_TIERS(BlockStoreTiers);

}  // namespace
}  // namespace norvex
