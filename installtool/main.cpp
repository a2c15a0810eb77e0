// Padrigo's process entry: the argument vector and standard output in, the exit code out.
#include <iostream>
#include <string>
#include <vector>

#include "installtool/padrigo.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  const int code = padrigo::RunPadrigo(args, std::cout);
  std::cout.flush();
  return code;
}
