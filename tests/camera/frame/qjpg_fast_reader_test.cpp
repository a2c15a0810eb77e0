// The block decoders' fast reader against the byte-at-a-time reader alone: the same bytes in both work
// buffers, the same result and the same reader state, on valid, faulty, corrupted and truncated frames.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <vector>

#include "codec/camera/frame/qjpg_blocks.h"
#include "codec/camera/frame/qjpg_entropy.h"
#include "fuzz/support/camera_blocks_input.h"
#include "tests/camera/frame/bit_packer.h"
#include "tests/support/qjpg_writer.h"

namespace norvex {
namespace {

using qjpgtest::Fault;
using qjpgtest::PayloadOptions;

using fuzz::camera_blocks::Outcome;
using fuzz::camera_blocks::RunMember;

void ExpectSame(const Outcome& fast, const Outcome& plain) {
  ASSERT_EQ(fast.result, plain.result);
  ASSERT_EQ(fast.d.readPosition, plain.d.readPosition);
  ASSERT_EQ(fast.d.bitCount, plain.d.bitCount);
  ASSERT_EQ(fast.d.bitBuffer, plain.d.bitBuffer);
  ASSERT_EQ(fast.d.markerSeen, plain.d.markerSeen);
  ASSERT_EQ(fast.d.thumbnailSize, plain.d.thumbnailSize);
  for (int j = 0; j < 4; ++j) ASSERT_EQ(fast.d.predictor[j], plain.d.predictor[j]) << "component " << j;
  ASSERT_TRUE(fast.a == plain.a) << "bufferA differs";
  ASSERT_TRUE(fast.b == plain.b) << "bufferB differs";
}

// Planes of a picture: a smooth one (short codes, many DC-only blocks) or noise over ramps (long
// codes, large values, many FF bytes in the coded data).
qjpgtest::FramePlanes Picture(int mode, int width, int height, bool noisy, uint32_t seed) {
  std::vector<uint8_t> rgb = qjpgtest::SmoothRgb(width, height);
  if (noisy) {
    std::mt19937 rng(seed);
    for (uint8_t& v : rgb) v = static_cast<uint8_t>(rng() % 4 ? rng() : v);
  }
  if (mode >= 4) return qjpgtest::PlanesFromRgb(mode, rgb.data(), width, height);
  std::vector<uint8_t> cells;
  for (int y = 0; y < height; y += 2)
    for (int x = 0; x < width; x += 2) {
      const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      cells.insert(cells.end(), {p[0], p[1], p[2], p[4]});
    }
  return qjpgtest::PlanesFromCells(mode, cells.data(), width, height);
}

// Every mode and quality, both pictures, every writer fault and random damage of the valid payload.
// One test per mode, side by side; each draws the random damage of the modes before its own too, so
// every payload is the one a single run over all modes makes.
class FastReaderEveryMode : public testing::TestWithParam<int> {};

TEST_P(FastReaderEveryMode, MatchesThePlainReader) {
  const int W = 48, H = 32;
  std::mt19937 rng(77);
  for (int mode = 0; mode <= GetParam(); ++mode) {
    const bool mine = mode == GetParam();
    for (const bool highQuality : {false, true}) {
      const QJPGBlockDecoder fast = SelectBlockDecoder(mode, highQuality);
      const QJPGBlockDecoder plain = SelectPlainBlockDecoder(mode, highQuality);
      for (const bool noisy : {false, true}) {
        for (const int quantSet : {1, 3, 5}) {
          const qjpgtest::FramePlanes planes = Picture(mode, W, H, noisy, 5 * mode + quantSet);
          PayloadOptions o;
          o.quantSet = quantSet;
          o.byteTables = !highQuality;
          o.chromaTables = mode >= 5 && quantSet != 3;
          const std::vector<uint8_t> valid = qjpgtest::EncodePayload(planes, o);
          const size_t lastMcu = qjpgtest::LastMcuStart(planes, o);
          std::vector<std::vector<uint8_t>> payloads = {valid};
          if (!mine) payloads.clear();
          const struct {
            Fault fault;
            long block;
            size_t at;
          } faults[] = {
              {Fault::DcOnlyAsZrl, -1, 0},        {Fault::InvalidDcCode, 7, 0},
              {Fault::RunPast63, 3, 0},           {Fault::ZrlAt49, -1, 0},
              {Fault::Truncate, -1, lastMcu - 3}, {Fault::Truncate, -1, lastMcu + 2},
              {Fault::RemoveEnd, -1, 0},          {Fault::InsertEnd, -1, valid.size() / 3},
              {Fault::ZeroPadding, -1, 9},
          };
          for (const auto& f : faults) {
            if (!mine) break;
            PayloadOptions p = o;
            p.fault = f.fault;
            p.faultBlock = f.block;
            p.faultByte = f.at;
            payloads.push_back(qjpgtest::EncodePayload(planes, p));
          }
          for (int trial = 0; trial < 12; ++trial) {
            std::vector<uint8_t> bytes = valid;
            switch (trial % 4) {
              case 0:  // a few bytes replaced
                for (int i = 0; i < 3; ++i) bytes[rng() % bytes.size()] = static_cast<uint8_t>(rng());
                break;
              case 1:  // FF 00 pairs, FF markers and a stuffed first byte
                for (int i = 0; i < 4; ++i) {
                  const size_t at = rng() % bytes.size();
                  bytes.insert(bytes.begin() + at, {0xFF, static_cast<uint8_t>(i % 2 ? 0 : rng())});
                }
                if (trial == 5) bytes.insert(bytes.begin(), {0xFF, 0x00});
                break;
              case 2:  // cut anywhere
                bytes.resize(rng() % (bytes.size() + 1));
                break;
              default:  // one bit flipped
                bytes[rng() % bytes.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
                break;
            }
            if (mine) payloads.push_back(bytes);
          }
          for (size_t i = 0; i < payloads.size(); ++i) {
            SCOPED_TRACE(::testing::Message() << "mode " << mode << " hq " << highQuality << " noisy " << noisy
                                              << " set " << quantSet << " payload " << i);
            const Outcome f = RunMember(fast, W, H, payloads[i], quantSet, o.chromaTables);
            ExpectSame(f, RunMember(plain, W, H, payloads[i], quantSet, o.chromaTables));
            // The valid payload is decoded by the fast reader alone, up to its end marker.
            if (i == 0) {
              EXPECT_EQ(f.d.plainBlocks, 0u);
            }
          }
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(FastReader, FastReaderEveryMode, testing::Range(0, 8));

// Every truncation of a noisy payload: the plain reader's end rules (the R-byte boundary, running out
// inside the last MCU) hold at every length.
TEST(FastReader, EveryTruncation) {
  const int W = 32, H = 16;
  for (const int mode : {0, 6}) {
    const qjpgtest::FramePlanes planes = Picture(mode, W, H, true, 9);
    PayloadOptions o;
    o.quantSet = 1;
    const std::vector<uint8_t> valid = qjpgtest::EncodePayload(planes, o);
    for (size_t n = 0; n <= valid.size(); ++n) {
      SCOPED_TRACE(::testing::Message() << "mode " << mode << " length " << n);
      const std::vector<uint8_t> bytes(valid.begin(), valid.begin() + static_cast<long>(n));
      ExpectSame(RunMember(SelectBlockDecoder(mode, true), W, H, bytes, 1, false),
                 RunMember(SelectPlainBlockDecoder(mode, true), W, H, bytes, 1, false));
    }
  }
}

// Blocks whose last AC symbols come two to a look-up, or one and the end of block, at and near the
// last zig-zag position (and a run past it), in whole and truncated payloads: after three runs of
// sixteen zeros, short codes only (run 0 or 1, size 1), ending at 60..63, with an end of block, a run
// past the block or nothing after.
TEST(FastReader, SymbolPairsAtTheEndOfABlock) {
  const int W = 16, H = 16;
  for (int skip = 0; skip < 2; ++skip) {
    for (int count = 11; count <= 15 - skip; ++count) {
      for (int end = 0; end < 3; ++end) {              // the end of block, a run of one past the last, nothing
        const int top = 48 + 2 * skip + count - skip;  // the last coefficient's position
        if (end == 2 && top != 63) continue;
        Bits bits;
        for (int block = 0; block < 16; ++block) {
          bits.Dc(kStdDcLuma, 1, block & 1);
          for (int z = 0; z < 3; ++z) bits.Code(kStdAcLuma, 0xF0);
          for (int i = 0; i < count; ++i) bits.Code(kStdAcLuma, i == 0 && skip ? 0x11 : 0x01).Put((block + i) & 1, 1);
          if (end == 0 && top < 63) bits.Code(kStdAcLuma, 0x00);
          if (end == 1) bits.Code(kStdAcLuma, 0x11).Put(1, 1);
        }
        const std::vector<uint8_t> valid = bits.Done(4);
        for (const int mode : {0, 6}) {
          for (size_t n = 0; n <= valid.size(); ++n) {
            SCOPED_TRACE(::testing::Message() << "skip " << skip << " count " << count << " end " << end << " mode "
                                              << mode << " length " << n);
            const std::vector<uint8_t> bytes(valid.begin(), valid.begin() + static_cast<long>(n));
            ExpectSame(RunMember(SelectBlockDecoder(mode, false), W, H, bytes, 2, false),
                       RunMember(SelectPlainBlockDecoder(mode, false), W, H, bytes, 2, false));
          }
        }
      }
    }
  }
}

// Where blocks go straight into the planes (modes 5 and 7), a block without a partner in its MCU waits
// for the next MCU's first one: runs of MCUs with one coded block ('1') or none ('0', DC-only blocks),
// so that a block waits across an MCU of DC-only blocks, whole and truncated.
TEST(FastReader, AnOddBlockWaitsAcrossMcus) {
  const struct {
    int mode, width, height;
    std::vector<const char*> mcus;
  } cases[] = {
      {7, 40, 8, {"100", "000", "100", "110", "010"}},
      {5, 64, 16, {"100000", "000000", "000001", "111000"}},
  };
  for (const auto& c : cases) {
    Bits bits;
    int block = 0;
    for (const char* mcu : c.mcus) {
      for (const char* coded = mcu; *coded != 0; ++coded, ++block) {
        bits.Dc(kStdDcLuma, 2, 1 + block % 3);
        if (*coded == '1') bits.Code(kStdAcLuma, 0x02).Put(2 + block % 2, 2).Code(kStdAcLuma, 0x11).Put(block & 1, 1);
        bits.Code(kStdAcLuma, 0x00);
      }
    }
    const std::vector<uint8_t> valid = bits.Done(4);
    for (size_t n = 0; n <= valid.size(); ++n) {
      SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " length " << n);
      const std::vector<uint8_t> bytes(valid.begin(), valid.begin() + static_cast<long>(n));
      ExpectSame(RunMember(SelectBlockDecoder(c.mode, false), c.width, c.height, bytes, 3, false),
                 RunMember(SelectPlainBlockDecoder(c.mode, false), c.width, c.height, bytes, 3, false));
    }
  }
}

// The vector block stores and fills against the plain loops, for every step and every byte of the
// step's group, in a buffer that ends where the last row's group ends (the sanitizers see any byte
// beyond it); the group's other bytes must keep their values.
}  // namespace
}  // namespace norvex
