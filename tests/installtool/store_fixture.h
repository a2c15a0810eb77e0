// A device store in a fresh temporary folder, named by PADRIGO_STORE for the test's duration, and
// the path forms the tool prints for it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace padrigo_test {

// Padrigo's usage text.
inline const std::string kUsage =
    "\n  Command invalid!!!!!\n\n"
    "  Command usage:\n"
    "  1:Padrigo install [/o] xxx.inf \"USB\\VID_XXXX&PID_XXXX&MI_00\"(/o =generate oeminf)\n"
    "  2:Padrigo remove \"USB\\VID_XXXX&PID_XXXX&MI_00\"\n"
    "  3:Padrigo install_inf [/o] xxx.inf(/o =generate oeminf)\n"
    "  4:Padrigo remove_inf xxx.inf\n"
    "\n";

struct RunResult {
  std::string out;
  int code = -1;
};

class StoreTest : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;

  // Writes a file below the store (folders made as needed).
  void Write(const std::string& relative, const std::string& bytes) const;
  bool Exists(const std::string& relative) const;
  std::string Read(const std::string& relative) const;

  // The lines of calls.log, and empties it.
  std::vector<std::string> TakeLog() const;

  // Replaces {tool} (the tool's folder, final backslash included), {store} (the store relative to the
  // tool's folder, the form an INF argument takes) and {win} (the Windows directory).
  std::string Expand(const std::string& text) const;

  // Runs Padrigo in this process on Expand()ed arguments.
  RunResult Run(const std::vector<std::string>& args) const;

  std::string root_;         // host path of the store
  std::string toolWindows_;  // the running executable's folder, Windows form, final backslash
  std::string storeFromTool_;
};

// Host path of the running executable's folder.
std::string ExecutableFolder();

}  // namespace padrigo_test
