// Device search by instance id and removal by hardware id, over the device setup calls.
#include <string>
#include <vector>

#include "installtool/devices.h"
#include "platform/devices/setupapi.h"
#include "platform/framework/text.h"
#include "platform/system/system.h"

namespace padrigo {

namespace {

// A property whose size keeps changing is given up after this many reads.
constexpr int kMaxSizeRounds = 8;

enum class IdQuery { Found, NoIds, Failed };

// A zero-filled block from LocalAlloc, released on every path.
class LocalBlock {
 public:
  LocalBlock() = default;
  LocalBlock(const LocalBlock&) = delete;
  LocalBlock& operator=(const LocalBlock&) = delete;
  ~LocalBlock() { Reset(nullptr); }
  void Reset(HLOCAL block) {
    if (block_ != nullptr) LocalFree(block_);
    block_ = block;
  }
  BYTE* Bytes() const { return static_cast<BYTE*>(block_); }

 private:
  HLOCAL block_ = nullptr;
};

// The device's hardware ids in order. NoIds: the device has none (go on with the next device);
// Failed: the query failed otherwise (stop visiting devices), with the last-error value kept.
IdQuery QueryHardwareIds(HDEVINFO set, SP_DEVINFO_DATA* device, std::vector<std::string>& ids) {
  ids.clear();
  LocalBlock block;
  DWORD blockSize = 0;
  DWORD returned = 0;
  BOOL ok = SetupDiGetDeviceRegistryPropertyA(set, device, SPDRP_HARDWAREID, nullptr, nullptr, 0, &returned);
  for (int round = 0; !ok; ++round) {
    const DWORD error = GetLastError();
    if (error == ERROR_INVALID_DATA) return IdQuery::NoIds;
    if (error != ERROR_INSUFFICIENT_BUFFER || round == kMaxSizeRounds) return IdQuery::Failed;
    // Two zero bytes past the reported size end the list even when the property does not.
    block.Reset(LocalAlloc(LPTR, static_cast<SIZE_T>(returned) + 2));
    if (block.Bytes() == nullptr) return IdQuery::Failed;
    blockSize = returned;
    ok = SetupDiGetDeviceRegistryPropertyA(set, device, SPDRP_HARDWAREID, nullptr, block.Bytes(), blockSize, &returned);
  }
  // The strings up to an empty one, never past the size returned.
  const size_t end = returned < blockSize ? returned : blockSize;
  const char* bytes = reinterpret_cast<const char*>(block.Bytes());
  for (size_t at = 0; at < end;) {
    size_t stop = at;
    while (stop < end && bytes[stop] != '\0') ++stop;
    if (stop == at) break;
    ids.emplace_back(bytes + at, stop - at);
    at = stop + 1;
  }
  return IdQuery::Found;
}

bool InstanceId(HDEVINFO set, SP_DEVINFO_DATA* device, std::string& id) {
  std::vector<char> buffer(MAX_PATH);
  DWORD needed = 0;
  if (SetupDiGetDeviceInstanceIdA(set, device, buffer.data(), static_cast<DWORD>(buffer.size()), &needed)) {
    id = buffer.data();
    return true;
  }
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= buffer.size()) return false;
  buffer.assign(needed, '\0');
  if (!SetupDiGetDeviceInstanceIdA(set, device, buffer.data(), needed, nullptr)) return false;
  id = buffer.data();
  return true;
}

}  // namespace

bool IsDeviceSearchText(const std::string& searchText) {
  const std::string text = framework::UpperAscii(searchText);
  const auto hex = [&](size_t at) {
    for (size_t i = at; i < at + 4; ++i) {
      if (!((text[i] >= '0' && text[i] <= '9') || (text[i] >= 'A' && text[i] <= 'F'))) return false;
    }
    return true;
  };
  // "VID_" 4 digits "&PID_" 4 digits: 17 characters.
  for (size_t at = text.find("VID_"); at != std::string::npos && at + 17 <= text.size();
       at = text.find("VID_", at + 1)) {
    if (hex(at + 4) && text.compare(at + 8, 5, "&PID_") == 0 && hex(at + 13)) return true;
  }
  return false;
}

BOOL FindPresentDevice(const std::string& searchText, std::string& hardwareId) {
  hardwareId.clear();
  if (searchText.empty() || !IsDeviceSearchText(searchText)) return FALSE;
  HDEVINFO set = SetupDiGetClassDevsA(nullptr, nullptr, nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES);
  if (set == INVALID_HANDLE_VALUE) return FALSE;
  const std::string wanted = framework::UpperAscii(searchText);
  for (DWORD index = 0;; ++index) {
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    if (!SetupDiEnumDeviceInfo(set, index, &device)) break;
    std::string instance;
    if (!InstanceId(set, &device, instance)) continue;
    if (framework::UpperAscii(instance).find(wanted) == std::string::npos) continue;
    std::vector<std::string> ids;
    const IdQuery query = QueryHardwareIds(set, &device, ids);
    if (query == IdQuery::NoIds) continue;
    if (query == IdQuery::Found && !ids.empty()) hardwareId = ids.front();
    break;
  }
  const DWORD kept = GetLastError();
  SetupDiDestroyDeviceInfoList(set);
  SetLastError(kept);
  return hardwareId.empty() ? FALSE : TRUE;
}

BOOL RemoveDeviceByHardwareId(const std::string& hardwareId) {
  HDEVINFO set = SetupDiGetClassDevsA(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES);
  if (set == INVALID_HANDLE_VALUE) return FALSE;
  BOOL removed = FALSE;
  for (DWORD index = 0;; ++index) {
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    if (!SetupDiEnumDeviceInfo(set, index, &device)) break;
    std::vector<std::string> ids;
    const IdQuery query = QueryHardwareIds(set, &device, ids);
    if (query == IdQuery::NoIds) continue;
    if (query == IdQuery::Failed) break;
    bool listed = false;
    for (const std::string& id : ids) listed = listed || framework::EqualsNoCase(id, hardwareId);
    if (!listed) continue;
    // The queries before leave a last-error value behind; only the removal's own counts.
    SetLastError(ERROR_SUCCESS);
    removed = SetupDiCallClassInstaller(DIF_REMOVE, set, &device);
    break;
  }
  const DWORD error = GetLastError();
  SetupDiDestroyDeviceInfoList(set);
  return removed && error == ERROR_SUCCESS ? TRUE : FALSE;
}

}  // namespace padrigo
