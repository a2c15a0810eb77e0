// The shell start of a command line: the program is started and the call returns at once, without
// waiting for it. Here on a POSIX host through posix_spawn; finished children are reaped in the
// background so repeated starts leave no zombies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Window styles of the shell start.
enum VbAppWinStyle : int16_t {
  vbHide = 0,
  vbNormalFocus = 1,
  vbMinimizedFocus = 2,
  vbMaximizedFocus = 3,
  vbNormalNoFocus = 4,
  vbMinimizedNoFocus = 6,
};

// Starts pathName (a program and its arguments) and returns its task id (> 0), or 0 when the program
// could not be started (not found, not a regular executable file, or the start failed).
// The window style is taken and not applied: an X11 client picks its own first window state, and a
// started program cannot be asked from here to come up minimised with the focus.
double Shell(const char* pathName, int16_t windowStyle);

namespace norvex::shell {

// A command line as it is started on this host.
struct HostCommand {
  std::string program;            // the file to run, or a name looked up in PATH
  std::vector<std::string> argv;  // argv[0] is the program
  bool searchPath = false;
};

// Maps a command line to the host in one place: "explorer DIR" opens the desktop's file browser on
// DIR (xdg-open DIR); any other program is a path relative to the current folder, backslashes read
// as folder separators ("Driver\setup.exe" -> Driver/setup.exe). Arguments are split at blanks; no
// shell is involved. False for an empty command line.
bool MapCommandLine(const char* commandLine, HostCommand* command);

}  // namespace norvex::shell
