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
#include "platform/vfw/host/driver_manager.h"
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

// What the Linux build's DriverProc gives through our manager, reported as the Wine side reports it;
// each picture into pictures[name].
std::string LinuxDriverReport(const fs::path& frames, std::vector<std::pair<std::string, std::string>>* pictures) {
  HIC hic = ICOpenDriver(NORVEX_LIBRARY_PATH, MakeFourCC('v', 'i', 'd', 'c'), kFourCCQJPG, ICMODE_DECOMPRESS);
  if (hic == nullptr) return "ICOpenDriver failed\n";
  std::string report;
  ICINFO info{};
  report += peer_report::InfoLine(ICGetInfo(hic, &info, sizeof info), info);
  report += peer_report::InfoDriverLine(info);
  report += peer_report::QueriesLine(ICQueryAbout(hic), ICQueryConfigure(hic));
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

// The INF copy Padrigo asks for (no buffer, the size 260) is accepted by the system's setup functions.
TEST_F(WindowsBuild, SetupCopiesAnInfWithoutANameBuffer) {
  const fs::path out = OutputFolder();
  const RunResult run =
      RunProgram(Wine("wine_checks.exe", {"copy_oem_inf", WinePath(kSource / "data" / "padrigo" / "camera.inf"), WinePath(out)}));
  ASSERT_EQ(run.code, 0);
  EXPECT_EQ(ReadAll(out / "copy_oem_inf.txt"), "copy=1 error=0\nstored=camera.inf removed=1\n");
}

}  // namespace
