// The program start of the start window: command lines mapped to the host, started without waiting,
// failures reported, finished children reaped.
#include "platform/shell/shell.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/startmenu/child_process.h"

namespace {

namespace fs = std::filesystem;
using norvex::shell::HostCommand;
using norvex::shell::MapCommandLine;
using startmenu_test::PollUntil;
using startmenu_test::Seconds;

TEST(ShellCommandLine, MapsToTheHost) {
  struct Case {
    const char* line;
    std::string program;
    std::vector<std::string> argv;
    bool searchPath;
  };
  // Backslashes become slashes. "explorer" in any letter case, with or without .EXE and
  // surrounding blanks, becomes xdg-open looked up in PATH. Any other program stays a path
  // relative to the current folder.
  const Case cases[] = {
      {"Driver\\setup.exe", "Driver/setup.exe", {"Driver/setup.exe"}, false},
      {"explorer .", "xdg-open", {"xdg-open", "."}, true},
      {"Explorer .", "xdg-open", {"xdg-open", "."}, true},
      {"  EXPLORER.EXE   . ", "xdg-open", {"xdg-open", "."}, true},
      {"setup.exe /q", "./setup.exe", {"./setup.exe", "/q"}, false},  // never looked up in PATH
      {"explorer", "xdg-open", {"xdg-open"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    HostCommand command;
    ASSERT_TRUE(MapCommandLine(c.line, &command));
    EXPECT_EQ(command.program, c.program);
    EXPECT_EQ(command.argv, c.argv);
    EXPECT_EQ(command.searchPath, c.searchPath);
  }
  HostCommand command;
  // A line that is empty or holds only blanks and tabs maps to nothing.
  EXPECT_FALSE(MapCommandLine("", &command));
  EXPECT_FALSE(MapCommandLine(" \t ", &command));
}

// "Brower CD" works on a fresh machine: the browser program is one that `make deps` installs.
TEST(ShellCommandLine, BrowserProgramIsAmongTheInstalledPackages) {
  HostCommand command;
  ASSERT_TRUE(MapCommandLine("explorer .", &command));
  // NORVEX_SOURCE_DIR is pasted as a string literal, so this opens the source tree's Makefile.
  std::ifstream makefile(NORVEX_SOURCE_DIR "/Makefile");
  std::stringstream text;
  text << makefile.rdbuf();
  // The needle is one continued line of a make variable ending in /usr/bin/ plus the mapped
  // program, a backslash and a newline.
  EXPECT_NE(text.str().find(":/usr/bin/" + command.program + " \\\n"), std::string::npos)
      << "no DEPS entry gives /usr/bin/" << command.program;
}

// A scratch folder that is the current folder while the test runs; PATH starts with its bin/.
class ShellStart : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the six X characters in place, so pattern names the created folder
    // afterwards.
    char pattern[] = "/tmp/discora-shell-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // The previous folder and PATH are restored in TearDown; the tests start relative command
    // lines and bare names against this folder and its bin/.
    previous_ = fs::current_path();
    fs::current_path(dir_);
    fs::create_directories(dir_ / "Driver");
    fs::create_directories(dir_ / "bin");
    const char* path = std::getenv("PATH");
    oldPath_ = path != nullptr ? path : "";
    setenv("PATH", ((dir_ / "bin").string() + ":" + oldPath_).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", oldPath_.c_str(), 1);
    fs::current_path(previous_);
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  void Script(const std::string& path, const std::string& body, mode_t mode = 0755) {
    // The temporary stream closes at the end of this statement, so the script is complete before
    // its permissions change. 0755 makes it runnable, while 0644 gives a file that exists but
    // cannot be executed.
    std::ofstream(dir_ / path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(dir_ / path, static_cast<fs::perms>(mode));
  }
  std::string Read(const std::string& path) {
    std::ifstream in(dir_ / path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool Appeared(const std::string& path, const std::string& text) {
    // Polls for up to 20 seconds until the whole file equals text; a file not yet created reads as
    // empty.
    return PollUntil([&] { return Read(path) == text; }, Seconds(20));
  }
  // Children of this process still in the process table (running or zombie).
  int ChildrenLeft(const std::vector<pid_t>& pids) {
    int left = 0;
    for (pid_t pid : pids) {
      std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
      std::string line;
      // A pid whose stat file is gone has been reaped and counts as not left.
      if (!std::getline(stat, line)) continue;
      // The command name in parentheses may itself hold spaces or parentheses, so fields are read
      // after the last ')'. The +2 skips it and the following blank, leaving the state letter and
      // then the parent pid.
      std::istringstream fields(line.substr(line.rfind(')') + 2));
      char state;
      pid_t parent;
      fields >> state >> parent;
      // Only a process whose parent is this test counts, so a reused pid now belonging to another
      // process does not.
      left += parent == getpid();
    }
    return left;
  }

  fs::path dir_, previous_;
  std::string oldPath_;
};

TEST_F(ShellStart, StartsSetupRelativeToTheCurrentFolder) {
  Script("Driver/setup.exe", "echo \"setup $*\" >> started");
  // Setup gets no arguments, so $* is empty and the script writes "setup " and a newline.
  EXPECT_GT(Shell("Driver\\setup.exe", vbMinimizedFocus), 0);
  EXPECT_TRUE(Appeared("started", "setup \n"));
}

TEST_F(ShellStart, ExplorerOpensTheFileBrowserOnTheFolder) {
  Script("bin/xdg-open", "echo \"browse $* in $PWD\" >> started");
  EXPECT_GT(Shell("explorer .", vbMinimizedFocus), 0);
  // The script found first in PATH records its arguments and the child's $PWD, which must equal
  // the test folder in canonical form.
  EXPECT_TRUE(Appeared("started", "browse . in " + fs::canonical(dir_).string() + "\n"));
}

TEST_F(ShellStart, FailsWhenTheProgramCannotBeStarted) {
  // Each line below must fail with 0: a missing file, a file without execute permission, a folder,
  // a bare name present only in PATH, a missing folder and an empty line.
  Script("Driver/readonly.exe", "echo started >> started", 0644);
  fs::create_directories(dir_ / "Driver" / "folder.exe");
  Script("bin/setup.exe", "echo started >> started");  // in PATH, but not in the current folder
  for (const char* line :
       {"Driver\\setup.exe", "Driver\\readonly.exe", "Driver\\folder.exe", "setup.exe", "Missing\\setup.exe", ""}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(Shell(line, vbMinimizedFocus), 0);
  }
  // With PATH reduced to Driver/, the mapped xdg-open cannot be found, so explorer fails too.
  setenv("PATH", (dir_ / "Driver").c_str(), 1);  // no xdg-open anywhere
  EXPECT_EQ(Shell("explorer .", vbMinimizedFocus), 0);
  // No script ever ran, so "started" was never created and reads as empty.
  EXPECT_EQ(Read("started"), "");
}

TEST_F(ShellStart, ReturnsWithoutWaitingAndReapsTheChildWhenItEnds) {
  // Opening a FIFO blocks until both ends are open and the read waits for a line, so the script
  // stays alive until the test writes to hold.
  ASSERT_EQ(mkfifo((dir_ / "hold").c_str(), 0600), 0);
  Script("Driver/setup.exe", "read line < hold; echo done >> started");
  double task = Shell("Driver\\setup.exe", vbMinimizedFocus);
  ASSERT_GT(task, 0);
  // The positive result is the child's pid.
  pid_t pid = static_cast<pid_t>(task);
  EXPECT_EQ(ChildrenLeft({pid}), 1);                 // still running: the start did not wait for it
  int fd = open((dir_ / "hold").c_str(), O_WRONLY);  // lets it go
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "go\n", 3), 3);
  close(fd);
  EXPECT_TRUE(Appeared("started", "done\n"));
  // The test never waits for this child itself, so its leaving the process table shows that Shell
  // reaps it.
  EXPECT_TRUE(PollUntil([&] { return ChildrenLeft({pid}) == 0; }, Seconds(20)));
}

TEST_F(ShellStart, ManyStartsLeaveNoZombies) {
  Script("Driver/setup.exe", "exit 0");
  std::vector<pid_t> pids;
  // Sixty starts of a script that exits at once; each child must be reaped within the 30-second
  // poll, and the message gives how many remain.
  for (int i = 0; i < 60; ++i) {
    double task = Shell("Driver\\setup.exe", vbMinimizedFocus);
    ASSERT_GT(task, 0);
    pids.push_back(static_cast<pid_t>(task));
  }
  EXPECT_TRUE(PollUntil([&] { return ChildrenLeft(pids) == 0; }, Seconds(30))) << ChildrenLeft(pids) << " left";
}

TEST_F(ShellStart, LeavesOtherChildrenToTheirOwners) {
  Script("Driver/setup.exe", "exit 0");
  ASSERT_GT(Shell("Driver\\setup.exe", vbMinimizedFocus), 0);  // the reaper is in place
  Script("other", "exit 7");
  char* argv[] = {const_cast<char*>("./other"), nullptr};
  pid_t pid = 0;
  // This child is started directly, not through Shell, so only the test should collect its status.
  ASSERT_EQ(posix_spawn(&pid, "./other", nullptr, nullptr, argv, environ), 0);
  int status = 0;
  pid_t got = 0;
  // waitpid with WNOHANG returns 0 while the child runs and -1 once it is no longer this process's
  // to wait for, as after another reaper took it; either nonzero result ends the poll.
  ASSERT_TRUE(PollUntil([&] { return (got = waitpid(pid, &status, WNOHANG)) != 0; }, Seconds(20)));
  ASSERT_EQ(got, pid) << "reaped by someone else";
  EXPECT_EQ(WEXITSTATUS(status), 7);
}

}  // namespace
