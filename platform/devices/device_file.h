// One device of the store: a text file under <store>/devices/, one "key value" pair a line.
//   instance USB\VID_1234&PID_5678&MI_00\6&1A2B    the instance id
//   present yes                                     yes or no (default yes)
//   hardware USB\VID_1234&PID_5678&MI_00            a hardware id; repeated, in order
//   property_error 5                                the hardware-id query fails with this code
//   property_size grows                             each query asks for more than the one before
//   property_size unterminated                      the id list lacks its closing zeros
//   remove_error 5                                  the removal fails with this code (0 too)
// Codes are decimal or 0x hex. Files are visited in the order of their names.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace platform {

struct DeviceFile {
  std::string path;  // host path of the file, for the removal
  std::string instanceId;
  bool present = true;
  std::vector<std::string> hardwareIds;
  std::optional<DWORD> propertyError;
  bool propertyGrows = false;
  bool propertyUnterminated = false;
  std::optional<DWORD> removeError;
};

DeviceFile ParseDeviceFile(const std::string& text);

// Every device of the store in name order; none without a store.
std::vector<DeviceFile> LoadDevices();

}  // namespace platform
