// ExtractBitmapFromAviFile on 640x480 files of each kind (H.263 from ffmpeg at 352x288, the largest
// size its encoder writes in the plain picture header): the call itself, and as a whole process (a small
// grabber over the library) beside ffmpeg's command line taking out the same frame as BGR24.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/ratio.h"
#include "codec/norvex.h"
#include "tests/h263/h263_pictures.h"
#include "tests/support/avi_writer.h"
#include "tests/support/qjpg_writer.h"

namespace {

// Makes one small AVI file per kind in a per-process directory, then times
// ExtractBitmapFromAviFile on it in this process and, as whole processes, the grabber at
// NORVEX_AVI_FRAME_PATH beside an ffmpeg command that writes the same frame. FileOf builds each
// file on first use and caches its path, or an empty path when it cannot be built, which both
// benchmarks turn into a skip. Register runs during static initialisation and adds up to three
// benchmarks per kind, plus a ratio pair wherever ffmpeg also writes the kind.
constexpr int kW = 640, kH = 480;

// The result is true only when the command exits with status 0, so a missing ffmpeg or a failed
// encode reads as false.
bool Shell(const std::string& cmd) { return std::system((cmd + " > /dev/null 2>&1").c_str()) == 0; }

const std::string& Dir() {
  // The process id in the name keeps parallel runs apart; d is static so that the captureless
  // lambda given to atexit, which needs a plain function pointer, can still reach it to remove the
  // directory.
  static const std::string dir = [] {
    static std::string d = "/tmp/norvex-avi-bench-" + std::to_string(getpid());
    Shell("mkdir -p " + d);
    std::atexit([] { Shell("rm -rf " + d); });
    return d;
  }();
  return dir;
}

struct Kind {
  const char* name;
  const char* ffmpeg;  // options that write it; null: written by the test writer
  int w = kW, h = kH;
  // Process hands this index to ffmpeg's select filter so that both commands take out the same
  // frame.
  int frame = 1;  // the frame the library's reader takes
};

// Kinds with null options are written in this process and so get no ffmpeg peer; both H.263 kinds
// are read at frame 0.
const Kind kKinds[] = {
    {"bgr24", "-c:v rawvideo -pix_fmt bgr24 -flipped_raw_rgb 1"},
    {"i420", "-c:v rawvideo -pix_fmt yuv420p"},
    {"yv12", "-c:v rawvideo -vf shuffleplanes=0:2:1 -pix_fmt yuv420p -vtag YV12"},
    {"yuy2", "-c:v rawvideo -pix_fmt yuyv422"},
    {"uyvy", "-c:v rawvideo -pix_fmt uyvy422"},
    {"mjpg", "-c:v mjpeg -q:v 3"},
    {"mjpg_std", "-c:v mjpeg -q:v 3 -huffman default"},
    {"qjpg", nullptr},
    {"h263", "-c:v h263 -q:v 3", 352, 288, 0},
    {"h263_own", nullptr, kW, kH, 0},  // our encoder's 640x480 (ffmpeg does not read this picture size)
};

// The file of a kind, made once; empty when it cannot be made here.
std::string FileOf(const Kind& k) {
  // Keyed by kind name and storing failures as empty paths, so a file that cannot be made is not
  // tried again by the next benchmark.
  static std::map<std::string, std::string> made;
  auto it = made.find(k.name);
  if (it != made.end()) return it->second;
  std::string path = Dir() + "/" + k.name + ".avi";
  bool ok = false;
  if (k.ffmpeg != nullptr) {
    ok = Shell("ffmpeg -v error -y -f lavfi -i testsrc2=s=" + std::to_string(k.w) + "x" + std::to_string(k.h) +
               ":r=15 -frames:v 4 " + std::string(k.ffmpeg) + " " + path);
  } else if (std::string(k.name) == "h263_own") {
    using namespace norvex::h263::test;
    Encoder enc(Header(kW, kH, BI_RGB));
    std::vector<std::vector<uint8_t>> frames;
    // The first argument is true only for frame 0; the loop stops early once the encoder reports a
    // failure, and ok then stays false.
    for (int i = 0; i < 4 && enc.ok(); ++i)
      frames.push_back(enc.Compress(i == 0, 3, InLayout(MakePlanes(kW, kH, i), Layout::kBgr24)));
    avitest::WriteFileBytes(path, avitest::WriteAvi({avitest::VideoStream(
                                      avitest::BitmapFormat(kW, kH, 24, MakeFourCC('H', '2', '6', '3')), frames)}));
    ok = enc.ok();
  } else {
    std::vector<std::vector<uint8_t>> frames;
    for (int i = 0; i < 4; ++i) {
      std::vector<uint8_t> rgb = qjpgtest::SmoothRgb(kW, kH);
      // Frame i adds 20*i to every byte with uint8 wraparound, so the frames differ: 250 in frame
      // 3 becomes 310 mod 256 = 54.
      for (auto& v : rgb) v = static_cast<uint8_t>(v + 20 * i);
      const qjpgtest::FramePlanes planes = qjpgtest::PlanesFromRgb(6, rgb.data(), kW, kH);
      frames.push_back(qjpgtest::MakeFrame(qjpgtest::EncodePayload(planes, {.quantSet = 3, .byteTables = true}),
                                           qjpgtest::FrameFlags(6, 3)));
    }
    avitest::WriteFileBytes(path, avitest::WriteAvi({avitest::VideoStream(
                                      avitest::FormatBytes(qjpgtest::MakeStreamFormat(kW, kH, 0, 6, 3)), frames)}));
    ok = true;
  }
  if (!ok) path.clear();
  made[k.name] = path;
  return path;
}

void Extract(benchmark::State& state, const Kind& k) {
  const std::string path = FileOf(k);
  if (path.empty()) return state.SkipWithError("the file cannot be made here");
  std::vector<uint8_t> pixels(size_t(k.w) * k.h * 3);
  for (auto _ : state) {
    BITMAPINFOHEADER bmih{};
    if (ExtractBitmapFromAviFile(path.c_str(), &bmih, pixels.data(), nullptr, nullptr) != 1) {
      return state.SkipWithError("no frame");
    }
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
}

void Process(benchmark::State& state, const Kind& k, bool ffmpeg) {
  const std::string path = FileOf(k);
  if (path.empty()) return state.SkipWithError("the file cannot be made here");
  const std::string out = Dir() + "/" + k.name + (ffmpeg ? ".ffmpeg.bgr" : ".ours.bgr");
  // The select filter keeps the frame whose index equals k.frame; the escaped comma reaches the
  // shell inside single quotes.
  const std::string cmd = ffmpeg ? "ffmpeg -v error -y -i " + path + " -vf 'select=eq(n\\," + std::to_string(k.frame) +
                                       ")' -vsync 0 -frames:v 1 -f rawvideo -pix_fmt bgr24 " + out
                                 : std::string(NORVEX_AVI_FRAME_PATH) + " " + path + " " + out;
  for (auto _ : state) {
    if (!Shell(cmd)) return state.SkipWithError("the command failed");
  }
}

void Register() {
  // Whole processes take up to a second each (ffmpeg): a few iterations per repetition.
  constexpr int kProcessRuns = 5;
  const std::string runs = "/iterations:" + std::to_string(kProcessRuns);
  for (const Kind& k : kKinds) {
    benchmark::RegisterBenchmark((std::string("AviExtract/") + k.name).c_str(), [&k](benchmark::State& s) {
      Extract(s, k);
    })->Unit(benchmark::kMicrosecond);
    const std::string ours = std::string("AviExtractProcess/") + k.name;
    benchmark::RegisterBenchmark(ours.c_str(), [&k](benchmark::State& s) { Process(s, k, false); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(kProcessRuns);
    if (k.ffmpeg != nullptr) {
      const std::string peer = std::string("FfmpegExtractProcess/") + k.name;
      benchmark::RegisterBenchmark(peer.c_str(), [&k](benchmark::State& s) { Process(s, k, true); })
          ->Unit(benchmark::kMillisecond)
          ->Iterations(kProcessRuns);
      // The suffix matches the run names Google Benchmark gives benchmarks with fixed iterations,
      // such as AviExtractProcess/bgr24/iterations:5, so that AddRatio finds both.
      norvex_bench::AddRatio(ours + runs, peer + runs);
    }
  }
}

// The comma expression calls Register during static initialisation, before main runs the
// benchmarks.
const int kRegistered = (Register(), 0);

}  // namespace
