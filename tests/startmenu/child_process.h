// Test-side child processes with bounded waits: every wait has a deadline, and a child still running
// when its owner goes away is killed and reaped.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace startmenu_test {

using Seconds = std::chrono::duration<double>;

// Calls done() every few milliseconds until it is true or the timeout has passed.
bool PollUntil(const std::function<bool()>& done, Seconds timeout);

// The environment of this process with NAME=VALUE entries replaced or added.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& changes);

// The first executable of that name in PATH, or "".
std::string FindInPath(const std::string& name);

class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() { Stop(); }

  // Starts argv in folder cwd ("" for this one's); stdout and stderr go to outputFile ("" to keep
  // them). Descriptors without FD_CLOEXEC are inherited. False when it could not be started.
  bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& cwd,
             const std::string& outputFile);
  bool Running();
  // Waits for the end; false on timeout. exitCode gets the exit code, or 128 + signal.
  bool WaitExit(Seconds timeout, int* exitCode);
  // Ends the child (SIGTERM, then SIGKILL) and reaps it.
  void Stop();
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = 0;
  bool reaped_ = true;
  int status_ = 0;
};

struct ToolResult {
  bool finished = false;  // ended within the timeout
  int exitCode = -1;
  std::string out;  // standard output
};

// Runs a short-lived tool and collects its standard output; killed at the timeout.
ToolResult RunTool(const std::vector<std::string>& argv, const std::vector<std::string>& env, Seconds timeout);

}  // namespace startmenu_test
