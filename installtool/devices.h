// Finding and removing the camera's device, and deleting the system's copies of its INF file.
#pragma once

#include <string>
#include <vector>

#include "platform/win32.h"

namespace padrigo {

// A search text that can name one device: it holds "VID_" and four hexadecimal digits, then "&PID_"
// and four more (any letter case). Anything else could match many devices and INF copies, so it finds
// and deletes nothing.
bool IsDeviceSearchText(const std::string& searchText);

// The first hardware id of the first present device whose instance id holds searchText (letter
// case ignored); TRUE when one was found.
BOOL FindPresentDevice(const std::string& searchText, std::string& hardwareId);

// Removes the first device, present or not, that lists hardwareId; TRUE when the removal succeeded.
// The last-error value tells why it did not.
BOOL RemoveDeviceByHardwareId(const std::string& hardwareId);

// Appends the INF's "USB\VID_" ids (upper case, each to the end of its line); TRUE when ids is not
// empty afterwards.
BOOL ReadInfHardwareIds(std::vector<std::string>& ids, const std::string& infPath);

// The device of the first of the INF's ids that finds a present device.
BOOL FindDeviceFromInf(const std::string& infPath, std::string& hardwareId);

// Deletes every oemN.inf (N 0 to 99) of the Windows directory that is the same file as infPath,
// with its oemN.pnf.
void DeleteOemInfsEqualTo(const std::string& infPath);

// Deletes every oemN.inf (N 0 to 99) whose text holds searchText (letter case counting), with its
// oemN.pnf.
void DeleteOemInfsContaining(const std::string& searchText);

}  // namespace padrigo
