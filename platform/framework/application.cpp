#include "platform/framework/application.h"

#include <vector>

#include "platform/system/system.h"

namespace framework {

namespace {
std::string appName;
}

std::string ModuleFileName() {
  // Grows the buffer until the whole path fits (a cut path fills the buffer).
  for (DWORD size = MAX_PATH;; size *= 2) {
    std::vector<char> buffer(size);
    const DWORD n = GetModuleFileNameA(nullptr, buffer.data(), size);
    if (n == 0) return {};
    if (n < size) return std::string(buffer.data(), n);
  }
}

void InitApplication() {
  std::string name = ModuleFileName();
  name = name.substr(name.find_last_of('\\') + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.resize(dot);
  appName = name;
}

const std::string& AppName() { return appName; }

}  // namespace framework
