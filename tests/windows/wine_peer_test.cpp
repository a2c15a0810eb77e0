// The Windows build (make windows) run under Wine, against the system's own video compression manager
// and setup functions, beside the Linux build: the same pictures, answers, exports and console output.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "codec/norvex.h"
#include "platform/ui/resources.h"
#include "platform/vfw/host/driver_manager.h"
#include "tests/support/avi_writer.h"
#include "tests/support/qjpg_writer.h"
#include "tests/windows/peer_report.h"

namespace fs = std::filesystem;

namespace {

const fs::path kWindowsBuild = NORVEX_WINDOWS_BUILD;
const fs::path kSource = NORVEX_SOURCE_DIR;

struct RunResult {
  int code = -1;
  std::string out;
};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A started program whose standard output is read by Finish; standard error is left to the test's.
struct Started {
  pid_t pid = -1;
  int out = -1;
};

Started Start(const std::vector<std::string>& argv) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(fds[1]);
  return {pid, fds[0]};
}

RunResult Finish(const Started& started) {
  RunResult result;
  if (started.pid < 0) return result;
  char chunk[4096];
  for (ssize_t n; (n = read(started.out, chunk, sizeof chunk)) > 0;) result.out.append(chunk, static_cast<size_t>(n));
  close(started.out);
  int status = 0;
  waitpid(started.pid, &status, 0);
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

RunResult RunProgram(const std::vector<std::string>& argv) { return Finish(Start(argv)); }

// A host path as the Windows programs see it under Wine (drive Z: is the host's root).
std::string WinePath(const fs::path& path) {
  std::string s = "Z:" + fs::absolute(path).lexically_normal().string();
  std::replace(s.begin(), s.end(), '/', '\\');
  return s;
}

// Every case runs in the build's private prefix, headless, with the one server the fixture started.
class WindowsBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kWindowsBuild / "Norvex.dll") || RunProgram({"sh", "-c", "command -v wine >/dev/null"}).code != 0) {
      GTEST_SKIP() << "no Windows build in " << kWindowsBuild << " or no wine (make windows)";
    }
    setenv("WINEPREFIX", (kWindowsBuild / "wineprefix").c_str(), 1);
    setenv("WINEDEBUG", "-all", 1);
    setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
    unsetenv("DISPLAY");
  }

  // A fresh output folder of this test under the Windows build.
  fs::path OutputFolder() const {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const fs::path dir = kWindowsBuild / "wine-out" / (std::string(info->test_suite_name()) + "." + info->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
  }

  static std::vector<std::string> Wine(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> argv{"wine", (kWindowsBuild / program).string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
  }
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The resources line from the library's resource table: the logo's header read from its bytes.
std::string LinuxResources() {
  const norvex::ui::ModuleResourceTable& table = norvex::ui::ModuleResources();
  bool dialog = false;
  const ENHMETAHEADER* header = nullptr;
  unsigned long size = 0;
  for (size_t i = 0; i < table.count; ++i) {
    const norvex::ui::ModuleResource& r = table.entries[i];
    if (r.type == RT_DIALOG && std::strcmp(r.name, "About") == 0) dialog = true;
    if (!IS_INTRESOURCE(r.type) && std::strcmp(r.type, "EMFDATA") == 0 && std::strcmp(r.name, "QLOGOEMF") == 0) {
      header = static_cast<const ENHMETAHEADER*>(r.data);
      size = r.size;
    }
  }
  if (header == nullptr) return "resources missing\n";
  const long bounds[4] = {header->rclBounds.left, header->rclBounds.top, header->rclBounds.right,
                          header->rclBounds.bottom};
  return peer_report::ResourcesLine(dialog, size, bounds, header->nBytes, header->nRecords, true);
}

// What the Linux build's DriverProc gives through our manager, reported as the Wine side reports it;
// each picture into pictures[name].
std::string LinuxDriverReport(const fs::path& frames, std::vector<std::pair<std::string, std::string>>* pictures) {
  HIC hic = ICOpenDriver(NORVEX_LIBRARY_PATH, MakeFourCC('v', 'i', 'd', 'c'), kFourCCQJPG, ICMODE_DECOMPRESS);
  if (hic == nullptr) return "ICOpenDriver failed\n";
  std::string report = LinuxResources();
  ICINFO info{};
  report += peer_report::InfoLine(ICGetInfo(hic, &info, sizeof info), info);
  report += peer_report::InfoDriverLine(info);
  report += peer_report::QueriesLine(ICQueryAbout(hic), ICQueryConfigure(hic));
  // The headless dialog layer's default user presses the first control, the OK button.
  report += peer_report::BoxesLine(ICAbout(hic, nullptr), ICConfigure(hic, nullptr));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(frames)) {
    if (entry.path().extension() == ".qjpg") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string fmt = ReadAll(frames / (name + ".fmt"));
    std::string frame = ReadAll(frames / (name + ".qjpg"));
    BITMAPINFOHEADER in{};
    if (fmt.size() != sizeof in) {
      report += name + " unreadable\n";
      continue;
    }
    std::memcpy(&in, fmt.data(), sizeof in);
    in.biSizeImage = static_cast<DWORD>(frame.size());
    BITMAPINFOHEADER out{};
    const LRESULT format = ICDecompressGetFormat(hic, &in, &out);
    const LRESULT query = ICDecompressQuery(hic, &in, &out);
    const LRESULT begin = ICDecompressBegin(hic, &in, &out);
    std::string picture(out.biSizeImage, static_cast<char>(0xCD));
    const LRESULT decompress = ICDecompress(hic, 0, &in, frame.data(), &out, picture.data());
    const LRESULT end = ICDecompressEnd(hic);
    report += peer_report::FrameLine(name, format, query, begin, decompress, end, out);
    pictures->emplace_back(name, picture);
  }
  report += peer_report::CloseLine(ICClose(hic));
  return report;
}

TEST_F(WindowsBuild, DriverDecodesEveryCameraFrameThroughTheSystemManagerAsOnLinux) {
  const fs::path out = OutputFolder();
  const fs::path frames = kSource / "data" / "camera";
  const RunResult run = RunProgram(Wine("wine_checks.exe", {"driver", WinePath(frames), WinePath(out)}));
  ASSERT_EQ(run.code, 0);

  std::vector<std::pair<std::string, std::string>> pictures;
  const std::vector<std::string> linux = Lines(LinuxDriverReport(frames, &pictures));
  const std::vector<std::string> wine = Lines(ReadAll(out / "driver.txt"));
  ASSERT_EQ(wine.size(), linux.size()) << ReadAll(out / "driver.txt");
  ASSERT_EQ(pictures.size(), 11u);
  for (size_t i = 0; i < linux.size(); ++i) {
    if (linux[i].rfind("info driver=", 0) == 0) {
      // szDriver is the manager's to fill: ours leaves it, the system's names the registered file.
      EXPECT_EQ(linux[i], "info driver=");
      EXPECT_EQ(wine[i], "info driver=" + WinePath(kWindowsBuild / "Norvex.dll"));
      continue;
    }
    EXPECT_EQ(wine[i], linux[i]);
  }
  for (const auto& [name, picture] : pictures) {
    SCOPED_TRACE(name);
    const std::string viaWine = ReadAll(out / (name + ".bgr"));
    ASSERT_EQ(viaWine.size(), picture.size());
    EXPECT_TRUE(viaWine == picture) << "pictures differ";
  }
}

TEST_F(WindowsBuild, ExportsAreThePublishedNames) {
  const RunResult dump = RunProgram({"x86_64-w64-mingw32-objdump", "-p", (kWindowsBuild / "Norvex.dll").string()});
  ASSERT_EQ(dump.code, 0);
  std::vector<std::string> exported;
  bool inTable = false;
  for (const std::string& line : Lines(dump.out)) {
    if (line.find("[Ordinal/Name Pointer] Table") != std::string::npos) {
      inTable = true;
    } else if (inTable && line.find(']') != std::string::npos) {
      exported.push_back(line.substr(line.find(']') + 2));
    } else if (inTable) {
      break;
    }
  }
  std::vector<std::string> published;
  std::ifstream list(NORVEX_EXPORTS_FILE);
  for (std::string name; std::getline(list, name);) {
    if (!name.empty()) published.push_back(name);
  }
  std::sort(exported.begin(), exported.end());
  std::sort(published.begin(), published.end());
  EXPECT_EQ(exported, published);
}

// Without arguments and after each parameter count error: the same text and exit code as the Linux
// build. The console stream of the Windows build ends its lines with CR LF.
TEST_F(WindowsBuild, PadrigoUsageAndCountErrorsAsOnLinux) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"help"},
      {"install"},
      {"install", "x.inf"},
      {"install", "/o", "x.inf"},
      {"install_inf"},
      {"install_inf", "/o"},
      {"remove"},
      {"remove_inf"},
  };
  std::vector<Started> started;
  for (const auto& args : cases) started.push_back(Start(Wine("Padrigo.exe", args)));
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].empty() ? "(none)" : cases[i][0] + " ... (" + std::to_string(cases[i].size()) + ")");
    const RunResult viaWine = Finish(started[i]);
    std::vector<std::string> argv{PADRIGO_EXECUTABLE};
    argv.insert(argv.end(), cases[i].begin(), cases[i].end());
    const RunResult onLinux = RunProgram(argv);
    std::string crlf;
    for (char c : onLinux.out) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_FALSE(onLinux.out.empty());
    EXPECT_EQ(viaWine.out, crlf);
    EXPECT_EQ(viaWine.code, onLinux.code);
  }
}

// On a machine without the camera: install_inf /o copies the INF into the system's INF folder, and
// remove_inf finds no device, on the system's setup functions as on our store.
TEST_F(WindowsBuild, PadrigoCopiesTheInfWhereNoDeviceIsPresentAsOnLinux) {
  const fs::path out = OutputFolder();
  const fs::path inf = kSource / "data" / "padrigo" / "camera.inf";
  const fs::path store = out / "store";
  fs::create_directories(store / "devices");
  fs::create_directories(store / "windows" / "inf");
  const fs::path wineInf = kWindowsBuild / "wineprefix" / "drive_c" / "windows" / "inf";
  // Wine keeps the INF's own name when it is free (Windows names every copy oemN.inf).
  fs::remove(wineInf / "camera.inf");
  fs::remove(wineInf / "camera.pnf");
  const auto relative = [&](const fs::path& exe) {
    std::string s = fs::relative(inf, fs::path(exe).parent_path()).string();
    std::replace(s.begin(), s.end(), '/', '\\');
    return s;
  };
  const std::string linuxInf = relative(PADRIGO_EXECUTABLE), windowsInf = relative(kWindowsBuild / "Padrigo.exe");

  setenv("PADRIGO_STORE", store.c_str(), 1);
  const RunResult linuxInstall = RunProgram({PADRIGO_EXECUTABLE, "install_inf", "/o", linuxInf});
  const RunResult linuxRemove = RunProgram({PADRIGO_EXECUTABLE, "remove_inf", linuxInf});
  unsetenv("PADRIGO_STORE");
  const RunResult wineInstall = RunProgram(Wine("Padrigo.exe", {"install_inf", "/o", windowsInf}));
  const RunResult wineRemove = RunProgram(Wine("Padrigo.exe", {"remove_inf", windowsInf}));

  EXPECT_EQ(linuxInstall.out, "");
  EXPECT_EQ(linuxInstall.code, 0);
  EXPECT_EQ(wineInstall.out, "");
  EXPECT_EQ(wineInstall.code, 0);
  EXPECT_EQ(ReadAll(store / "windows" / "inf" / "oem0.inf"), ReadAll(inf));
  EXPECT_EQ(ReadAll(wineInf / "camera.inf"), ReadAll(inf));
  EXPECT_EQ(linuxRemove.out, "no device\n");
  EXPECT_EQ(wineRemove.out, "no device\r\n");
  EXPECT_EQ(wineRemove.code, linuxRemove.code);
  fs::remove(wineInf / "camera.inf");
  fs::remove(wineInf / "camera.pnf");
}

// The INF copy Padrigo asks for (no buffer, the size 260) is accepted by the system's setup functions.
TEST_F(WindowsBuild, SetupCopiesAnInfWithoutANameBuffer) {
  const fs::path out = OutputFolder();
  // An INF of its own, so that the system finds no copy of it made by another test.
  const fs::path inf = out / "probe.inf";
  std::ofstream(inf, std::ios::binary) << "; the setup probe\r\n"
                                       << ReadAll(kSource / "data" / "padrigo" / "camera.inf");
  const RunResult run = RunProgram(Wine("wine_checks.exe", {"copy_oem_inf", WinePath(inf), WinePath(out)}));
  ASSERT_EQ(run.code, 0);
  EXPECT_EQ(ReadAll(out / "copy_oem_inf.txt"), "copy=1 error=0\nstored=probe.inf removed=1\n");
  fs::remove(kWindowsBuild / "wineprefix" / "drive_c" / "windows" / "inf" / "probe.pnf");  // the removal keeps it
}

// --- AVI files through the system's AVI functions ---------------------------------------------------

using Bytes = std::vector<uint8_t>;

Bytes Pattern(size_t n, uint8_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed * 31 + i * 13 + (i >> 9));
  return b;
}

Bytes FileBytes(const fs::path& path) {
  const std::string s = ReadAll(path);
  return Bytes(s.begin(), s.end());
}

// True when the file goes on in an 'AVIX' RIFF after its first.
bool HasAvixPart(const Bytes& file) {
  for (size_t i = 12; i + 12 <= file.size(); ++i) {
    if (std::memcmp(&file[i], "RIFF", 4) == 0 && std::memcmp(&file[i + 8], "AVIX", 4) == 0) return true;
  }
  return false;
}

// A mode 6 camera frame of 64 x 48 whose picture shifts with n, padded to over a kilobyte.
Bytes QjpgFrame(int n) {
  std::vector<uint8_t> rgb = qjpgtest::SmoothRgb(64, 48);
  for (uint8_t& v : rgb) v = static_cast<uint8_t>(v + 40 * n);
  Bytes frame =
      qjpgtest::MakeFrame(qjpgtest::EncodePayload(qjpgtest::PlanesFromRgb(6, rgb.data(), 64, 48), {.quantSet = 1}),
                          qjpgtest::FrameFlags(6, 1));
  if (frame.size() < 1025) frame.resize(1025, 0);
  return frame;
}

// The files of the comparison: the shapes the extraction takes (each reader; 'rec ' lists, an AVIX
// part, an index or none; other rates and lengths) and refuses, and the kept fuzz seeds (files of
// ffmpeg and of the test writer).
void WriteAviFixtures(const fs::path& dir) {
  const auto put = [&](const std::string& name, const Bytes& bytes) {
    avitest::WriteFileBytes((dir / (name + ".avi")).string(), bytes);
  };
  const Bytes qjpgFormat = avitest::FormatBytes(qjpgtest::MakeStreamFormat(64, 48, 0, 6, 1));
  const Bytes a = QjpgFrame(0), b = QjpgFrame(1), c = QjpgFrame(2);
  put("qjpg", avitest::WriteAvi({avitest::VideoStream(qjpgFormat, {a, b, c})}));
  put("qjpg-idx1", avitest::WriteAvi({avitest::VideoStream(qjpgFormat, {a, b, c})}, {.idx1 = true}));
  put("qjpg-small-samples",
      avitest::WriteAvi({avitest::VideoStream(qjpgFormat, {Bytes(), a, Bytes(1024, 0), b, Bytes(7, 1), c})},
                        {.idx1 = true}));
  put("qjpg-rec-avix", avitest::WriteAvi({avitest::VideoStream(qjpgFormat, {a, Bytes(1024, 0), b, c})},
                                         {.recGroup = 1, .avixAfter = 2}));
  put("qjpg-rec-idx1", avitest::WriteAvi({avitest::VideoStream(qjpgFormat, {a, b, c})}, {.idx1 = true, .recGroup = 1}));

  const DWORD mjpg = MakeFourCC('M', 'J', 'P', 'G');
  const fs::path jpeg = kSource / "data" / "jpeg";
  put("mjpg-idx1", avitest::WriteAvi({avitest::VideoStream(
                                         avitest::BitmapFormat(100, 75, 24, mjpg),
                                         {FileBytes(jpeg / "ff422-100x75.jpg"), FileBytes(jpeg / "ff444-100x75.jpg"),
                                          FileBytes(jpeg / "im444-100x75.jpg")})},
                                     {.idx1 = true}));

  const struct {
    const char* name;
    DWORD compression;
    uint16_t bits;
  } kLayouts[] = {{"bgr24", BI_RGB, 24},
                  {"i420", MakeFourCC('I', '4', '2', '0'), 12},
                  {"yv12", MakeFourCC('Y', 'V', '1', '2'), 12},
                  {"yuy2", MakeFourCC('Y', 'U', 'Y', '2'), 16},
                  {"uyvy", MakeFourCC('U', 'Y', 'V', 'Y'), 16}};
  for (const auto& l : kLayouts) {
    const size_t size = size_t{l.bits} * 32 * 16 / 8;
    put(std::string(l.name) + "-idx1",
        avitest::WriteAvi({avitest::VideoStream(avitest::BitmapFormat(32, 16, l.bits, l.compression),
                                                {Pattern(size, 1), Pattern(size, 2), Pattern(size, 3)})},
                          {.idx1 = true}));
  }
  put("bgr24-no-idx1",
      avitest::WriteAvi({avitest::VideoStream(avitest::BitmapFormat(32, 16, 24, BI_RGB),
                                              {Pattern(1536, 1), Pattern(1536, 2), Pattern(1536, 3)})}));

  avitest::Stream ntsc = avitest::VideoStream(qjpgFormat, {a, b, c, a}, 30000);
  ntsc.scale = 1001;
  put("qjpg-30000-1001", avitest::WriteAvi({ntsc}, {.idx1 = true}));
  avitest::Stream noLength = avitest::VideoStream(qjpgFormat, {a, b, c}, 25);
  noLength.length = 0;
  put("qjpg-length-0", avitest::WriteAvi({noLength}, {.idx1 = true}));
  avitest::Stream audio;
  audio.type = streamtypeAUDIO;
  audio.suffix[0] = 'w';
  audio.suffix[1] = 'b';
  audio.samples = {Pattern(100, 1), Pattern(100, 2), Pattern(100, 3)};
  put("audio-then-qjpg", avitest::WriteAvi({audio, avitest::VideoStream(qjpgFormat, {a, b, c})}, {.idx1 = true}));
  put("audio-only", avitest::WriteAvi({audio}, {.idx1 = true}));
  put("no-avi", Pattern(3000, 1));

  for (const auto& entry : fs::directory_iterator(kSource / "fuzz" / "corpus" / "avi_fuzz")) {
    fs::copy_file(entry.path(), dir / ("seed-" + entry.path().filename().string().substr(0, 8) + ".avi"));
  }
}

TEST_F(WindowsBuild, AviExtractionThroughTheSystemAviFunctionsAsOnLinux) {
  const fs::path out = OutputFolder();
  const fs::path files = out / "files";
  fs::create_directories(files);
  WriteAviFixtures(files);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(files)) names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  // One program for the files the system's functions take, one for each that ends its program.
  std::vector<std::string> together{"avi", WinePath(out)};
  std::vector<Started> alone(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string file = WinePath(files / (names[i] + ".avi"));
    if (HasAvixPart(FileBytes(files / (names[i] + ".avi")))) {
      alone[i] = Start(Wine("wine_checks.exe", {"avi", WinePath(out), file}));
    } else {
      together.push_back(file);
    }
  }
  EXPECT_EQ(RunProgram(Wine("wine_checks.exe", together)).code, 0);
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    SCOPED_TRACE(name);
    std::string pixels;
    const std::string linux = peer_report::AviReport<BITMAPINFOHEADER>(name, (files / (name + ".avi")).c_str(),
                                                                       ExtractBitmapFromAviFile, &pixels);
    if (alone[i].pid >= 0) {
      // Wine's avifil32 (8.0) reads the first RIFF part alone and, asked for a sample past it that the
      // stream header counts, ends the program on an assertion; our layer reads the AVIX parts too.
      EXPECT_NE(Finish(alone[i]).code, 0);
      continue;
    }
    EXPECT_EQ(ReadAll(out / (name + ".txt")), linux);
    if (!pixels.empty()) {
      EXPECT_TRUE(ReadAll(out / (name + ".bgr")) == pixels) << "pictures differ";
    }
  }
}

}  // namespace
