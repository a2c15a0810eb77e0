// Our stand-ins for the system and shell calls where the tool relies on their exact behaviour.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/framework/application.h"
#include "platform/shell/path.h"
#include "platform/system/store.h"
#include "platform/system/system.h"

namespace {

TEST(ShellPath, RemovingTheLastNameKeepsTheRoot) {
  struct Case {
    const char* in;
    const char* out;
    BOOL changed;
  };
  const Case cases[] = {
      {"\\work\\build\\Padrigo", "\\work\\build", TRUE},
      {"C:\\Tools\\Padrigo.exe", "C:\\Tools", TRUE},
      {"C:\\Padrigo.exe", "C:\\", TRUE},
      {"\\Padrigo", "\\", TRUE},
      {"Padrigo.exe", "", TRUE},
      {"C:\\", "C:\\", FALSE},
      {"\\", "\\", FALSE},
      {"", "", FALSE},
  };
  for (const Case& c : cases) {
    // 64 bytes holds every case's input.
    char path[64];
    std::strcpy(path, c.in);
    EXPECT_EQ(PathRemoveFileSpecA(path), c.changed) << c.in;
    EXPECT_STREQ(path, c.out) << c.in;
  }
}

TEST(System, ModuleFileNameCutToASmallBufferReportsIt) {
  // The executable's own path, read from /proc/self/exe and turned into Windows form.
  const std::string whole = platform::WindowsPath(std::filesystem::read_symlink("/proc/self/exe").string());
  EXPECT_EQ(framework::ModuleFileName(), whole);
  char small[8];
  SetLastError(0);
  // An 8-byte buffer gets 7 characters and the zero, returns 8, the buffer size, and sets
  // ERROR_INSUFFICIENT_BUFFER.
  EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), sizeof small);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::string(small), whole.substr(0, sizeof small - 1));
}

TEST(System, LastErrorIsPerThread) {
  SetLastError(5);
  // A new thread starts at 0, and its 7 does not reach the main thread's 5.
  std::thread([] {
    EXPECT_EQ(GetLastError(), 0u);
    SetLastError(7);
  }).join();
  EXPECT_EQ(GetLastError(), 5u);
}

}  // namespace
