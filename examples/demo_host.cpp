// Demo host: loads the codec library the way a capture application does and shows that it is ready.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  const char* libPath = argc > 1 ? argv[1] : NORVEX_LIBRARY_PATH;
  void* lib = dlopen(libPath, RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) {
    std::fprintf(stderr, "cannot load %s: %s\n", libPath, dlerror());
    return 1;
  }
  std::printf("loaded %s\n", libPath);
  dlclose(lib);
  std::printf("Norvex is ready\n");
  return 0;
}
