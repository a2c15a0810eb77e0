// The folder that stands for this machine: its devices and its Windows directory, named by the
// environment variable PADRIGO_STORE. Layout of the folder:
//   devices/<name>   one file per device, visited in name order (see platform/devices/device_file.h)
//   windows/         the Windows directory (inf/oemN.inf and oemN.pnf below it)
//   driver_update    optional: an error code with which every driver update fails
//   calls.log        written by the layer: one line per call that changes something
// Without the variable there are no devices and no Windows directory.
#pragma once

#ifdef _WIN32
#include <string>

namespace platform {
// Paths are the machine's own.
inline std::string HostPath(const std::string& windowsPath) { return windowsPath; }
}  // namespace platform
#else

#include <string>

#include "platform/win32.h"

namespace platform {

inline constexpr const char* kStoreVariable = "PADRIGO_STORE";

// Host path of the store folder; empty without the variable, and empty (one line on standard error)
// when the path holds a backslash.
std::string StoreRoot();

// The one place where the Windows path forms meet the host's: backslashes are the host's slashes.
std::string HostPath(const std::string& windowsPath);
std::string WindowsPath(const std::string& hostPath);

// Appends one line to the store's calls.log (nothing without a store).
void LogCall(const std::string& line);

// "TRUE", or "FALSE error N" with the last-error value: the result part of a logged call.
std::string CallResult(BOOL ok);

}  // namespace platform

#endif
