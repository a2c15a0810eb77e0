/*
 * Provides the device setup calls over the files of the store. SetupDiGetClassDevsA snapshots
 * LoadDevices into a DeviceSetRecord that serves as the handle. SetupDiEnumDeviceInfo hands out
 * DevInst = index + 1, which Device maps back for the instance-id, hardware-id and removal calls;
 * SetupDiDestroyDeviceInfoList frees the record. Failures come back through SetLastError with the
 * codes the callers test. SetupCopyOEMInfA and UpdateDriverForPlugAndPlayDevicesA copy an INF into
 * <store>/windows/inf as oemN.inf with an oemN.pnf beside it, reusing an identical earlier copy;
 * copies and removals are logged through LogCall.
 */
#include "platform/devices/setupapi.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/devices/device_file.h"
#include "platform/framework/text.h"
#include "platform/framework/text_file.h"
#include "platform/system/store.h"
#include "platform/system/system.h"

namespace {

// Set accepts a handle only when its magic field holds this value; SetupDiDestroyDeviceInfoList
// zeroes the field before deleting the record.
constexpr uint32_t kSetMagic = 0x44455653;

struct DeviceSetRecord {
  uint32_t magic = kSetMagic;
  std::vector<platform::DeviceFile> devices;
  // Counts each device's hardware-id queries, and is used only for propertyGrows.
  std::vector<DWORD> propertyQueries;  // per device, for sizes that grow
};

DeviceSetRecord* Set(HDEVINFO handle) {
  auto* set = static_cast<DeviceSetRecord*>(handle);
  // INVALID_HANDLE_VALUE is tested before the magic field is read through the pointer.
  if (set == nullptr || handle == INVALID_HANDLE_VALUE || set->magic != kSetMagic) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return set;
}

// The device a record names (DevInst is its index plus one), or null with the error set.
platform::DeviceFile* Device(DeviceSetRecord* set, PSP_DEVINFO_DATA data, size_t* index = nullptr) {
  if (set == nullptr) return nullptr;
  if (data == nullptr || data->cbSize != sizeof(SP_DEVINFO_DATA)) {
    SetLastError(ERROR_INVALID_USER_BUFFER);
    return nullptr;
  }
  // DevInst 0 names no device, so a record never filled by SetupDiEnumDeviceInfo is refused;
  // DevInst 1 names devices[0].
  if (data->DevInst == 0 || data->DevInst > set->devices.size()) {
    SetLastError(ERROR_NO_SUCH_DEVINST);
    return nullptr;
  }
  if (index) *index = data->DevInst - 1;
  return &set->devices[data->DevInst - 1];
}

bool ReadBytes(const std::string& hostPath, std::string& bytes) {
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  bytes = text.str();
  return !in.bad();
}

// Reads the INF to install as the system does: ERROR_FILE_NOT_FOUND when nothing is there,
// ERROR_ACCESS_DENIED for a folder or a file that cannot be read; 0 on success.
DWORD ReadSourceInf(const std::string& hostPath, std::string& bytes) {
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(hostPath, ec);
  // With ec given, a missing path yields a not-found status instead of an exception.
  if (!std::filesystem::exists(status)) return ERROR_FILE_NOT_FOUND;
  if (!std::filesystem::is_regular_file(status)) return ERROR_ACCESS_DENIED;
  return framework::ReadWholeFile(hostPath, bytes) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// The numbers N of the folder's oemN.inf files, in increasing order.
std::vector<int> OemInfNumbers(const std::string& folder) {
  std::vector<int> numbers;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    // "oem", at least one digit and ".inf" make 8 characters; the match is case-sensitive, and
    // "oem12.inf" gives the digits "12".
    if (name.size() < 8 || name.compare(0, 3, "oem") != 0 || name.compare(name.size() - 4, 4, ".inf") != 0) continue;
    const std::string digits = name.substr(3, name.size() - 7);
    // At most 9 digits keeps stoi within int.
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    // "oem07.inf" has a leading zero and is skipped, while "oem0.inf" counts.
    if (digits.size() > 1 && digits[0] == '0') continue;
    numbers.push_back(std::stoi(digits));
  }
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

// Copies an INF into the Windows directory's inf folder as oemN.inf with an oemN.pnf beside it (the
// first free N), or finds an identical copy made before under any number; the file name, or empty
// with the error set and nothing written.
std::string CopyIntoInfFolder(const std::string& windowsSource) {
  const std::string root = platform::StoreRoot();
  std::string source;
  const DWORD readError =
      root.empty() ? ERROR_FILE_NOT_FOUND : ReadSourceInf(platform::HostPath(windowsSource), source);
  if (readError != ERROR_SUCCESS) {
    SetLastError(readError);
    return {};
  }
  const std::string folder = root + "/windows/inf";
  const std::vector<int> taken = OemInfNumbers(folder);
  for (int n : taken) {
    std::string existing;
    const std::string name = "oem" + std::to_string(n) + ".inf";
    // An identical earlier copy is returned under its own number, and nothing new is written.
    if (ReadBytes(folder + "/" + name, existing) && existing == source) return name;
  }
  int free = 0;
  // The numbers are sorted, so free steps past each taken number equal to it: with 0, 1 and 3 it
  // goes 0, 1, 2 and stops, giving oem2.
  for (int n : taken) free += n == free ? 1 : 0;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::string name = "oem" + std::to_string(free);
  std::ofstream inf(folder + "/" + name + ".inf", std::ios::binary);
  inf << source;
  std::ofstream pnf(folder + "/" + name + ".pnf", std::ios::binary);
  // The .pnf holds only a line naming the source path.
  pnf << "compiled " << windowsSource << "\n";
  if (!inf || !pnf) {
    SetLastError(ERROR_ACCESS_DENIED);
    return {};
  }
  return name + ".inf";
}

}  // namespace

extern "C" {

HDEVINFO WINAPI SetupDiGetClassDevsA(const GUID* ClassGuid, PCSTR, HWND, DWORD Flags) {
  // A null class needs DIGCF_ALLCLASSES, and a non-null class does not filter, so every device
  // file is listed.
  if (ClassGuid == nullptr && !(Flags & DIGCF_ALLCLASSES)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  auto* set = new DeviceSetRecord;
  for (platform::DeviceFile& device : platform::LoadDevices()) {
    if ((Flags & DIGCF_PRESENT) && !device.present) continue;
    set->devices.push_back(std::move(device));
  }
  // Counters start at zero for each new list, so growing sizes begin again with every list.
  set->propertyQueries.assign(set->devices.size(), 0);
  return set;
}

BOOL WINAPI SetupDiEnumDeviceInfo(HDEVINFO DeviceInfoSet, DWORD MemberIndex, PSP_DEVINFO_DATA DeviceInfoData) {
  auto* set = Set(DeviceInfoSet);
  if (set == nullptr) return FALSE;
  if (DeviceInfoData == nullptr || DeviceInfoData->cbSize != sizeof(SP_DEVINFO_DATA)) {
    SetLastError(ERROR_INVALID_USER_BUFFER);
    return FALSE;
  }
  if (MemberIndex >= set->devices.size()) {
    SetLastError(ERROR_NO_MORE_ITEMS);
    return FALSE;
  }
  DeviceInfoData->ClassGuid = GUID{};
  // Adding 1 keeps DevInst 0 invalid for Device.
  DeviceInfoData->DevInst = MemberIndex + 1;
  DeviceInfoData->Reserved = 0;
  return TRUE;
}

BOOL WINAPI SetupDiGetDeviceInstanceIdA(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, PSTR DeviceInstanceId,
                                        DWORD DeviceInstanceIdSize, PDWORD RequiredSize) {
  const platform::DeviceFile* device = Device(Set(DeviceInfoSet), DeviceInfoData);
  if (device == nullptr) return FALSE;
  // needed counts the terminating zero, and RequiredSize is stored even when the buffer is too
  // small so that the caller can retry with it.
  const DWORD needed = static_cast<DWORD>(device->instanceId.size() + 1);
  if (RequiredSize) *RequiredSize = needed;
  if (DeviceInstanceId == nullptr || DeviceInstanceIdSize < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(DeviceInstanceId, device->instanceId.c_str(), needed);
  return TRUE;
}

BOOL WINAPI SetupDiGetDeviceRegistryPropertyA(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, DWORD Property,
                                              PDWORD PropertyRegDataType, PBYTE PropertyBuffer,
                                              DWORD PropertyBufferSize, PDWORD RequiredSize) {
  DeviceSetRecord* set = Set(DeviceInfoSet);
  size_t index = 0;
  const platform::DeviceFile* device = Device(set, DeviceInfoData, &index);
  if (device == nullptr) return FALSE;
  // A forced error from the device file wins over every other check.
  if (device->propertyError) {
    SetLastError(*device->propertyError);
    return FALSE;
  }
  // ERROR_INVALID_DATA for another property or a device with no ids, the code that the hardware-id
  // query takes as "no ids".
  if (Property != SPDRP_HARDWAREID || device->hardwareIds.empty()) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  // A multi-string: each id with its zero, and one more zero to end the list.
  std::string data;
  // For example, ids "A" and "B" give "A\0B\0\0", 5 bytes.
  for (const std::string& id : device->hardwareIds) data += id + '\0';
  data += '\0';
  // Drops both final zeros: "A\0B\0\0" becomes "A\0B".
  if (device->propertyUnterminated) data.resize(data.size() - 2);
  DWORD needed = static_cast<DWORD>(data.size());
  // Each query asks one byte more than the last: for 5-byte data it asks 6, then 7, so a buffer
  // sized from the previous answer is always one byte short.
  if (device->propertyGrows) needed += ++set->propertyQueries[index];
  if (PropertyRegDataType) *PropertyRegDataType = REG_MULTI_SZ;
  if (RequiredSize) *RequiredSize = needed;
  if (PropertyBuffer == nullptr || PropertyBufferSize < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // Only the data is copied, never the extra bytes that growing adds to needed.
  std::memcpy(PropertyBuffer, data.data(), data.size());
  return TRUE;
}

BOOL WINAPI SetupDiCallClassInstaller(DI_FUNCTION InstallFunction, HDEVINFO DeviceInfoSet,
                                      PSP_DEVINFO_DATA DeviceInfoData) {
  const platform::DeviceFile* device = Device(Set(DeviceInfoSet), DeviceInfoData);
  if (device == nullptr) return FALSE;
  if (InstallFunction != DIF_REMOVE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  BOOL ok = TRUE;
  // With removeError set, the removal fails with that code (0 included) and the file stays;
  // otherwise the device file is deleted so later lists lack it, while this list keeps its copy.
  if (device->removeError) {
    SetLastError(*device->removeError);
    ok = FALSE;
  } else {
    std::remove(device->path.c_str());
  }
  platform::LogCall("SetupDiCallClassInstaller(DIF_REMOVE, " + device->instanceId + ") = " + platform::CallResult(ok));
  return ok;
}

BOOL WINAPI SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet) {
  DeviceSetRecord* set = Set(DeviceInfoSet);
  if (set == nullptr) return FALSE;
  // The field is cleared so that Set refuses this record from now on.
  set->magic = 0;
  delete set;
  return TRUE;
}

BOOL WINAPI SetupCopyOEMInfA(PCSTR SourceInfFileName, PCSTR, DWORD OEMSourceMediaType, DWORD CopyStyle,
                             PSTR DestinationInfFileName, DWORD DestinationInfFileNameSize, PDWORD RequiredSize,
                             PSTR* DestinationInfFileNameComponent) {
  const std::string source = SourceInfFileName ? SourceInfFileName : "";
  const std::string name = CopyIntoInfFolder(source);
  BOOL ok = name.empty() ? FALSE : TRUE;
  if (ok) {
    // dest is the copy's Windows path, and RequiredSize counts its terminating zero.
    const std::string dest = platform::WindowsPath(platform::StoreRoot() + "/windows/inf/" + name);
    if (RequiredSize) *RequiredSize = static_cast<DWORD>(dest.size() + 1);
    if (DestinationInfFileName != nullptr) {
      // The buffer must hold the path and its zero, so a size equal to the path's length fails.
      if (DestinationInfFileNameSize <= dest.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        ok = FALSE;
      } else {
        std::memcpy(DestinationInfFileName, dest.c_str(), dest.size() + 1);
        // Points at "oemN.inf", which sits at the end of the path in the buffer.
        if (DestinationInfFileNameComponent)
          *DestinationInfFileNameComponent = DestinationInfFileName + dest.size() - name.size();
      }
    }
  }
  platform::LogCall("SetupCopyOEMInfA(" + source + ", " + std::to_string(OEMSourceMediaType) + ", " +
                    std::to_string(CopyStyle) + ") = " + platform::CallResult(ok) + (ok ? " " + name : ""));
  return ok;
}

BOOL WINAPI UpdateDriverForPlugAndPlayDevicesA(HWND, LPCSTR HardwareId, LPCSTR FullInfPath, DWORD InstallFlags,
                                               PBOOL bRebootRequired) {
  const std::string hardwareId = HardwareId ? HardwareId : "";
  const std::string inf = FullInfPath ? FullInfPath : "";
  // A reboot is never reported as required.
  if (bRebootRequired) *bRebootRequired = FALSE;
  BOOL ok = FALSE;
  std::string name;
  std::string forced;
  const std::string root = platform::StoreRoot();
  // A driver_update file in the store forces failure with the code its text gives (base 0), and
  // nothing is copied.
  if (!root.empty() && ReadBytes(root + "/driver_update", forced)) {
    SetLastError(static_cast<DWORD>(std::strtoul(forced.c_str(), nullptr, 0)));
  } else {
    bool listed = false;
    for (const platform::DeviceFile& device : platform::LoadDevices()) {
      // Only a present device listing the id, with letter case ignored, allows the update.
      for (const std::string& id : device.hardwareIds)
        listed |= device.present && framework::EqualsNoCase(id, hardwareId);
    }
    if (!listed) {
      SetLastError(ERROR_NO_SUCH_DEVINST);
    } else {
      name = CopyIntoInfFolder(inf);
      ok = name.empty() ? FALSE : TRUE;
    }
  }
  char flags[16];
  // The flags are logged in hex.
  std::snprintf(flags, sizeof flags, "0x%X", InstallFlags);
  platform::LogCall("UpdateDriverForPlugAndPlayDevicesA(" + hardwareId + ", " + inf + ", " + flags +
                    ") = " + platform::CallResult(ok) + (ok ? " " + name : ""));
  return ok;
}
}
