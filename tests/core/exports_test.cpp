// The shared library as a capture application sees it: loaded with dlopen, exporting exactly the
// published names of codec/exports.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

namespace {

std::set<std::string> PublishedNames() {
  std::set<std::string> names;
  std::ifstream in(NORVEX_EXPORTS_FILE);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] != '#') names.insert(line);
  }
  return names;
}

// Defined dynamic symbols of the built library, as the dynamic loader sees them.
std::set<std::string> DynamicSymbols() {
  std::set<std::string> names;
  std::string cmd = std::string("nm -D --defined-only '") + NORVEX_LIBRARY_PATH + "'";
  FILE* pipe = popen(cmd.c_str(), "r");
  if (pipe == nullptr) return names;
  char buf[512];
  while (std::fgets(buf, sizeof buf, pipe) != nullptr) {
    std::string s(buf);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    const size_t sp = s.rfind(' ');
    std::string name = sp == std::string::npos ? s : s.substr(sp + 1);
    const size_t at = name.find('@');
    if (at != std::string::npos) name.resize(at);
    const char kind = sp != std::string::npos && sp >= 1 ? s[sp - 1] : '?';
    // Version-definition entries (kind A) are not symbols of the code.
    if (!name.empty() && kind != 'A') names.insert(name);
  }
  pclose(pipe);
  return names;
}

TEST(LibraryExports, DynamicSymbolsAreExactlyThePublishedNames) { EXPECT_EQ(DynamicSymbols(), PublishedNames()); }

TEST(LibraryExports, EveryPublishedNameResolvesThroughDlopen) {
  void* lib = dlopen(NORVEX_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  for (const std::string& name : PublishedNames()) {
    EXPECT_NE(dlsym(lib, name.c_str()), nullptr) << name;
  }
  EXPECT_EQ(dlsym(lib, "DllMain"), nullptr) << "the entry callback is not an export";
  dlclose(lib);
}

}  // namespace
