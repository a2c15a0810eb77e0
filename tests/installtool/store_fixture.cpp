/*
 * Gives each test its own temporary store folder, with devices and windows/inf folders already
 * made, and points platform::kStoreVariable at it until TearDown removes both. Tests fill and
 * inspect the store with Write, Exists, Read and TakeLog, and run the tool in-process with Run.
 * Run first replaces {tool}, {store} and {win} in each argument with path forms that SetUp
 * computes, so SetUp must have run before Expand or Run is used.
 */
#include "tests/installtool/store_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "installtool/padrigo.h"
#include "platform/system/store.h"

namespace fs = std::filesystem;

namespace padrigo_test {

namespace {

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  // The search resumes past the inserted text, so a replacement that itself contains the
  // placeholder is not expanded again and cannot loop.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

std::string ExecutableFolder() { return fs::read_symlink("/proc/self/exe").parent_path().string(); }

void StoreTest::SetUp() {
  std::string pattern = (fs::temp_directory_path() / "padrigo-test-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place, so pattern then names the folder it created.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  root_ = pattern;
  fs::create_directories(root_ + "/devices");
  fs::create_directories(root_ + "/windows/inf");
  setenv(platform::kStoreVariable, root_.c_str(), 1);
  toolWindows_ = platform::WindowsPath(ExecutableFolder()) + "\\";
  // fs::relative works on host paths before the conversion. For example, store
  // /tmp/padrigo-test-ab12cd with the tool in /work/build gives ../../tmp/padrigo-test-ab12cd.
  storeFromTool_ = platform::WindowsPath(fs::relative(root_, ExecutableFolder()).string());
}

void StoreTest::TearDown() {
  unsetenv(platform::kStoreVariable);
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing during teardown.
  fs::remove_all(root_, ec);
}

void StoreTest::Write(const std::string& relative, const std::string& bytes) const {
  const fs::path path = fs::path(root_) / relative;
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

bool StoreTest::Exists(const std::string& relative) const { return fs::exists(fs::path(root_) / relative); }

std::string StoreTest::Read(const std::string& relative) const {
  std::ifstream in(fs::path(root_) / relative, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> StoreTest::TakeLog() const {
  std::vector<std::string> lines;
  std::ifstream in(root_ + "/calls.log");
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  in.close();
  // The log is deleted after reading, so the next TakeLog returns only the calls made since this
  // one.
  fs::remove(root_ + "/calls.log");
  return lines;
}

std::string StoreTest::Expand(const std::string& text) const {
  std::string expanded = ReplaceAll(text, "{tool}", toolWindows_);
  expanded = ReplaceAll(expanded, "{store}", storeFromTool_);
  return ReplaceAll(expanded, "{win}", platform::WindowsPath(root_ + "/windows"));
}

RunResult StoreTest::Run(const std::vector<std::string>& args) const {
  std::vector<std::string> expanded;
  for (const std::string& arg : args) expanded.push_back(Expand(arg));
  std::ostringstream out;
  RunResult result;
  result.code = padrigo::RunPadrigo(expanded, out);
  result.out = out.str();
  return result;
}

}  // namespace padrigo_test
