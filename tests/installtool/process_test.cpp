// The built Padrigo run as a process on a store: the argument vector, standard output and the exit
// code as the system's setup process sees them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/system/store.h"
#include "tests/installtool/store_fixture.h"

namespace fs = std::filesystem;

namespace padrigo_test {
namespace {

// Runs exe with args (no shell between), the store's variable inherited; standard output captured.
RunResult RunProcess(const std::string& exe, const std::vector<std::string>& args) {
  // A failed pipe returns an empty result, with no output and the default exit code.
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    // The child's standard output becomes the pipe's write end; both original descriptors are then
    // closed.
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    // execv needs non-const char pointers; the strings live until the call, which replaces the
    // process.
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    // Reached only when execv fails; _exit leaves at once with 127 instead of running the test
    // process's exit handlers in the child.
    _exit(127);
  }
  // The parent must close its write end, or read never sees end of file and the loop below blocks.
  close(pipeFds[1]);
  RunResult result;
  char chunk[4096];
  for (ssize_t n; (n = read(pipeFds[0], chunk, sizeof chunk)) > 0;) result.out.append(chunk, static_cast<size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal has no exit status and reports -1.
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

class PadrigoProcess : public StoreTest {
 public:
  // An argument naming a store file relative to the folder of the executable at exe.
  std::string InfArgument(const std::string& exe, const std::string& name) const {
    // The tool takes INF paths relative to its own folder, so the store file is given relative to
    // the executable's folder and in Windows form.
    return platform::WindowsPath(fs::relative(fs::path(root_) / name, fs::path(exe).parent_path()).string());
  }
  std::string WindowsFolder(const std::string& exe) const {
    // The executable's folder in Windows form with a trailing backslash, as the tool puts it
    // before the INF argument in its calls.
    return platform::WindowsPath(fs::path(exe).parent_path().string()) + "\\";
  }
};

TEST_F(PadrigoProcess, UsageAndCountErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
    int code;
  };
  const Case cases[] = {
      {{}, kUsage, 0},
      {{"help"}, kUsage, 0},
      {{"install", "x.inf"}, "parameters count error\n" + kUsage, 2},
      {{"install_inf"}, "parameters count error\n", 2},
      {{"remove_inf"}, "\n  parameters count error\n" + kUsage, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
    const RunResult result = RunProcess(PADRIGO_EXECUTABLE, c.args);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.code, c.code);
  }
}

TEST_F(PadrigoProcess, InstallsThenRemovesOnTheBundledStore) {
  // The bundled store is copied over the test's store, replacing files of the same name.
  fs::copy(PADRIGO_DEMO_STORE, root_, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  const std::string exe = PADRIGO_EXECUTABLE;
  const std::string camera = "USB\\VID_1234&PID_5678&MI_00";
  const std::string inf = InfArgument(exe, "camera.inf");

  RunResult result = RunProcess(exe, {"install", inf, camera});
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(TakeLog(),
            std::vector<std::string>{"UpdateDriverForPlugAndPlayDevicesA(USB\\VID_1234&PID_5678&REV_0100&MI_00, " +
                                     WindowsFolder(exe) + inf + ", 0x1) = TRUE oem1.inf"});
  // The oem1 copy must hold exactly the bytes of camera.inf.
  EXPECT_EQ(Read("windows/inf/oem1.inf"), Read("camera.inf"));

  result = RunProcess(exe, {"remove", camera});
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{
                           "SetupDiCallClassInstaller(DIF_REMOVE, USB\\VID_1234&PID_5678&MI_00\\6&1A2B&0&0000) = TRUE",
                           Expand("DeleteFileA({win}\\\\inf\\oem1.inf) = TRUE"),
                           Expand("DeleteFileA({win}\\\\inf\\oem1.pnf) = TRUE")}));
  // Removal deletes the camera's device file from the store, while the mouse's oem0 copy stays.
  EXPECT_FALSE(Exists("devices/20-camera"));
  EXPECT_TRUE(Exists("windows/inf/oem0.inf"));

  // The camera is gone: a second removal finds nothing and says nothing.
  result = RunProcess(exe, {"remove", camera});
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(TakeLog().empty());
}

// A missing INF prints the error with code 2, yet the exit code stays 0.
TEST_F(PadrigoProcess, FailedUpdateReportsAndStillExitsZero) {
  fs::copy(PADRIGO_DEMO_STORE, root_, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  const std::string exe = PADRIGO_EXECUTABLE;
  const std::string inf = InfArgument(exe, "missing.inf");
  const RunResult result = RunProcess(exe, {"install", inf, "USB\\VID_1234&PID_5678&MI_00"});
  EXPECT_EQ(result.out,
            "Error, Code = 2\nInf=" + WindowsFolder(exe) + inf + ",id=USB\\VID_1234&PID_5678&REV_0100&MI_00");
  EXPECT_EQ(result.code, 0);
}

// The executable is copied into a folder at least 600 characters deep; "/O" makes the tool copy
// x.inf, which is absent, and the log must show the whole folder before it.
TEST_F(PadrigoProcess, ToolFolderDeeperThanAPathIsWhole) {
  std::string deep = root_;
  while (deep.size() < 600) deep += "/folder-" + std::to_string(deep.size());
  fs::create_directories(deep);
  const std::string exe = deep + "/Padrigo";
  fs::copy_file(PADRIGO_EXECUTABLE, exe);
  const RunResult result = RunProcess(exe, {"INSTALL", "/O", "x.inf", "ABCD"});
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(TakeLog(),
            std::vector<std::string>{"SetupCopyOEMInfA(" + WindowsFolder(exe) + "x.inf, 1, 0) = FALSE error 2"});
}

}  // namespace
}  // namespace padrigo_test
