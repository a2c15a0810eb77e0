// Replays every input that once made a fuzz target fail (tests/data/fuzz/<target>/), through the same
// steps as the target: each must now pass its checks with no sanitizer report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/support/avi_input.h"
#include "fuzz/support/camera_blocks_input.h"
#include "fuzz/support/camera_frame_input.h"
#include "fuzz/support/camera_steps_input.h"
#include "fuzz/support/driver_input.h"
#include "fuzz/support/h263_decoder_input.h"
#include "fuzz/support/h263_encoder_input.h"
#include "fuzz/support/jpeg_encode_input.h"
#include "fuzz/support/jpeg_file_input.h"
#include "fuzz/support/kernels_input.h"
#include "fuzz/support/mjpg_input.h"
#include "fuzz/support/still_image_input.h"

namespace {

// One fuzz target as the replay sees it: the folder name under tests/data/fuzz that holds its kept
// inputs, and the function that runs one input through that target's steps.
struct Target {
  const char* name;
  void (*run)(const uint8_t*, size_t);
};

// Each instantiated Target becomes its own test, so one target's failures are reported apart from
// the others'.
class Replay : public ::testing::TestWithParam<Target> {};

TEST_P(Replay, KeptInputsPass) {
  // For example, the target "avi_fuzz" reads from <source dir>/tests/data/fuzz/avi_fuzz.
  const std::filesystem::path dir = std::filesystem::path(NORVEX_SOURCE_DIR) / "tests/data/fuzz" / GetParam().name;
  // A target that has no folder is reported as skipped rather than passed.
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no kept inputs";
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) files.push_back(entry.path());
  // directory_iterator yields entries in an unspecified order, so sorting fixes the replay order
  // and a failure recurs at the same file on every run.
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    // Any failure raised while this input runs is labelled with the file's name.
    SCOPED_TRACE(file.filename().string());
    std::ifstream in(file, std::ios::binary);
    // istreambuf_iterator reads every byte, whitespace included. The extra parentheses keep the
    // declaration from parsing as a function. An empty file gives a size of 0.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Nothing is compared here: the test fails only through checks inside Run or through a
    // sanitizer report.
    GetParam().run(bytes.data(), bytes.size());
  }
}

// The name generator returns each target's name, so a test reads as
// FuzzTargets/Replay.KeptInputsPass/avi_fuzz.
INSTANTIATE_TEST_SUITE_P(FuzzTargets, Replay,
                         ::testing::Values(Target{"kernels_fuzz", norvex::fuzz::kernels::Run},
                                           Target{"mjpg_fuzz", norvex::fuzz::mjpg::Run},
                                           Target{"jpeg_file_fuzz", norvex::fuzz::jpeg_file::Run},
                                           Target{"camera_frame_fuzz", norvex::fuzz::camera_frame::Run},
                                           Target{"camera_blocks_fuzz", norvex::fuzz::camera_blocks::Run},
                                           Target{"camera_steps_fuzz", norvex::fuzz::camera_steps::Run},
                                           Target{"driver_fuzz", norvex::fuzz::driver::Run},
                                           Target{"jpeg_encode_fuzz", norvex::fuzz::jpeg_encode::Run},
                                           Target{"h263_decoder_fuzz", norvex::fuzz::h263_decoder::Run},
                                           Target{"h263_encoder_fuzz", norvex::fuzz::h263_encoder::Run},
                                           Target{"still_image_fuzz", norvex::fuzz::still_image::Run},
                                           Target{"avi_fuzz", norvex::fuzz::avi::Run}),
                         [](const ::testing::TestParamInfo<Target>& info) { return std::string(info.param.name); });

}  // namespace
