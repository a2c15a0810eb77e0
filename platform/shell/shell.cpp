#include "platform/shell/shell.h"

#include <signal.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

extern char** environ;

namespace norvex::shell {

namespace {

// Pids of started children still to be reaped; the SIGCHLD handler reaps only these, so other
// children of the process (waited for by their own code) are left alone.
constexpr int kTrackedChildren = 1024;
std::atomic<pid_t> g_children[kTrackedChildren];

void ReapFinished() {
  for (auto& slot : g_children) {
    pid_t pid = slot.load(std::memory_order_relaxed);
    if (pid <= 0) continue;
    int status;
    pid_t got = waitpid(pid, &status, WNOHANG);
    if (got == pid || (got < 0 && errno == ECHILD)) slot.store(0, std::memory_order_relaxed);
  }
}

void OnChildExit(int) {
  int saved = errno;
  ReapFinished();
  errno = saved;
}

void InstallReaper() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_handler = OnChildExit;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigaction(SIGCHLD, &action, nullptr);
  });
}

bool Track(pid_t pid) {
  for (auto& slot : g_children) {
    pid_t expected = 0;
    if (slot.compare_exchange_strong(expected, pid)) return true;
  }
  return false;
}

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

bool MapCommandLine(const char* commandLine, HostCommand* command) {
  std::vector<std::string> words;
  std::string word;
  for (const char* p = commandLine;; ++p) {
    if (*p == ' ' || *p == '\t' || *p == '\0') {
      if (!word.empty()) words.push_back(word);
      word.clear();
      if (*p == '\0') break;
    } else {
      word += *p;
    }
  }
  if (words.empty()) return false;
  HostCommand mapped;
  const std::string& name = words[0];
  if (strcasecmp(name.c_str(), "explorer") == 0 || strcasecmp(name.c_str(), "explorer.exe") == 0) {
    mapped.program = "xdg-open";
    mapped.searchPath = true;
  } else {
    mapped.program = name;
    for (char& c : mapped.program) {
      if (c == '\\') c = '/';
    }
    // Relative to the current folder, never looked up in PATH.
    if (mapped.program.find('/') == std::string::npos) mapped.program = "./" + mapped.program;
  }
  mapped.argv.push_back(mapped.program);
  for (size_t i = 1; i < words.size(); ++i) mapped.argv.push_back(words[i]);
  *command = std::move(mapped);
  return true;
}

}  // namespace norvex::shell

double Shell(const char* pathName, int16_t /*windowStyle: see shell.h*/) {
  using namespace norvex::shell;
  HostCommand command;
  if (pathName == nullptr || !MapCommandLine(pathName, &command)) return 0;
  if (!command.searchPath && !IsExecutableFile(command.program)) return 0;

  std::vector<char*> argv;
  for (auto& arg : command.argv) argv.push_back(arg.data());
  argv.push_back(nullptr);

  InstallReaper();
  // SIGCHLD waits until the child is tracked, so a child that ends at once is still reaped.
  sigset_t childSignal, previous;
  sigemptyset(&childSignal);
  sigaddset(&childSignal, SIGCHLD);
  pthread_sigmask(SIG_BLOCK, &childSignal, &previous);
  ReapFinished();
  // The child starts with the signal mask the caller had.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setsigmask(&attributes, &previous);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  int error = command.searchPath
                  ? posix_spawnp(&pid, command.program.c_str(), nullptr, &attributes, argv.data(), environ)
                  : posix_spawn(&pid, command.program.c_str(), nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  // Track fails only with every slot held by a running child; such a child is left unreaped.
  if (error == 0) Track(pid);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return error == 0 ? static_cast<double>(pid) : 0;
}
