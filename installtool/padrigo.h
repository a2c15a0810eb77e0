// Padrigo, the console driver install tool: one command per run.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace padrigo {

// Runs the command in args (args[0] the program, args[1] the command word); every message goes to
// out. Returns the exit code: 2 after a parameter count error, else 0.
int RunPadrigo(const std::vector<std::string>& args, std::ostream& out);

}  // namespace padrigo
