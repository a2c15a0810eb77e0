/*
 * Runs programs as children for tests, with every wait bounded by a deadline. ChildProcess forks a
 * long-lived child; Running, WaitExit and Stop share pid_, status_ and reaped_, and the destructor
 * calls Stop, which sends SIGTERM, then SIGKILL, and reaps. RunTool instead spawns a short tool
 * with its stdout on a pipe, reads until the pipe closes or the deadline passes, then waits for
 * the exit in the time left. PollUntil is the 10 ms polling loop that both use.
 */
#include "tests/startmenu/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace startmenu_test {

namespace {

using Clock = std::chrono::steady_clock;

// Builds the null-ended char* array that execve and posix_spawn take; the pointers point into the
// given strings, which must outlive it.
struct CStrings {
  explicit CStrings(const std::vector<std::string>& strings) {
    for (const auto& s : strings) pointers.push_back(const_cast<char*>(s.c_str()));
    pointers.push_back(nullptr);
  }
  std::vector<char*> pointers;
};

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A death by signal maps to 128 + signal, so SIGKILL (9) gives 137; any other status gives -1.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

bool PollUntil(const std::function<bool()>& done, Seconds timeout) {
  auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(timeout);
  while (true) {
    if (done()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    bool replaced = false;
    for (const auto& change : changes) {
      // The name keeps its '=', so a change to PATH does not also drop PATHEXT.
      auto name = change.substr(0, change.find('=') + 1);
      replaced |= entry.compare(0, name.size(), name) == 0;
    }
    if (!replaced) env.push_back(entry);
  }
  // The changes go after the kept entries, in their given order.
  env.insert(env.end(), changes.begin(), changes.end());
  return env;
}

std::string FindInPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  // Uses <= so that a trailing ':' still yields one last, empty directory, which end > start then
  // skips; empty entries are never read as the current folder.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         const std::string& cwd, const std::string& outputFile) {
  // Any earlier child is ended and reaped first, so one object owns at most one child.
  Stop();
  CStrings args(argv), envp(env);
  // Taken before fork so the child can tell whether its parent died before prctl took effect.
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // Ends with the test process, even when that one crashes or is killed at its time limit.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died between fork and prctl, no death signal will come, so the child leaves at
    // once.
    if (getppid() != parent) _exit(127);
    // The child exits through _exit(127), so exit handlers copied from the parent do not run.
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
    if (!outputFile.empty()) {
      int fd = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      if (fd < 0) _exit(127);
      dup2(fd, 1);
      dup2(fd, 2);
      close(fd);
    }
    execve(argv[0].c_str(), args.pointers.data(), envp.pointers.data());
    _exit(127);
  }
  pid_ = pid;
  reaped_ = false;
  return true;
}

bool ChildProcess::Running() {
  if (reaped_) return false;
  // Only a successful reap sets reaped_; status_ then holds the status that WaitExit decodes.
  if (waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
  return !reaped_;
}

bool ChildProcess::WaitExit(Seconds timeout, int* exitCode) {
  if (!PollUntil([&] { return !Running(); }, timeout)) return false;
  // pid_ is 0 only when no child was ever started, and then the code is -1.
  if (exitCode != nullptr) *exitCode = pid_ != 0 ? ExitCodeOf(status_) : -1;
  return true;
}

void ChildProcess::Stop() {
  // Returns at once with no child or one already reaped, which also makes the destructor do
  // nothing then.
  if (reaped_) return;
  kill(pid_, SIGTERM);
  if (!WaitExit(Seconds(5), nullptr)) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);  // SIGKILL cannot be held off
    reaped_ = true;
  }
}

ToolResult RunTool(const std::vector<std::string>& argv, const std::vector<std::string>& env, Seconds timeout) {
  ToolResult result;
  int out[2];
  // O_CLOEXEC keeps the pipe ends out of the tool; the dup2 action still gives it the write end as
  // descriptor 1.
  if (pipe2(out, O_CLOEXEC) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  CStrings args(argv), envp(env);
  pid_t pid = 0;
  int error = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.pointers.data(), envp.pointers.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write end so that read sees end of file once the tool closes its copy.
  close(out[1]);
  if (error != 0) {
    close(out[0]);
    return result;
  }
  auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(timeout);
  char buffer[65536];
  while (true) {
    // Each poll waits only for the time left, so a tool that keeps writing is still cut off at the
    // deadline.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd p{out[0], POLLIN, 0};
    int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      result.finished = true;  // end of output: the tool has closed it, normally by ending
      break;
    }
    result.out.append(buffer, static_cast<size_t>(n));
  }
  close(out[0]);
  int status = 0;
  // Output closed: the tool has the rest of its time to end.
  Seconds left = std::chrono::duration_cast<Seconds>(deadline - Clock::now()) + Seconds(0.05);
  // With no end of output, or no exit in time, the tool is killed and reaped, and the result
  // counts as not finished, with exitCode -1 and whatever output came.
  if (!result.finished || !PollUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, left)) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    result.finished = false;
    return result;
  }
  result.exitCode = ExitCodeOf(status);
  return result;
}

}  // namespace startmenu_test
