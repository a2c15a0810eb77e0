// The application framework's start-up: the application's name, which captions its message boxes.
#pragma once

#include <string>

namespace framework {

// The running executable's full path in its Windows form, whatever its length; empty on failure.
std::string ModuleFileName();

// Sets the application name to the executable's file name without its extension.
void InitApplication();
const std::string& AppName();

}  // namespace framework
